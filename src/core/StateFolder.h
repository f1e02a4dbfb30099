#pragma once

#include "Posix.h"

#include <string>

// The folder of what the program keeps between runs ($XDG_STATE_HOME/tegoplet, by default
// ~/.local/state/tegoplet): the records of saves and appends under way, the backups of saves
// in place and the text kept at a session end. Whatever lies in it is trusted only because
// no one but the user can put it there, so every use checks that first.
namespace core::fs::detail {

// The path; empty when there is no home folder to put it in.
std::string stateFolderPath();

class StateFolder {
public:
    enum class Status {
        Ready,   // a real folder, the user's own, closed to everyone else
        Missing, // not there (and not made)
        Unsafe,  // a link, not a folder, another user's, or open to others
        NoHome,  // no home folder: there is nowhere to have one
        Failed,  // could not be made or opened
    };

    // Opens and checks the folder; with create, a missing one is made first, mode 0700, with
    // any missing folder above it.
    static StateFolder open(bool create);

    bool ready() const { return status_ == Status::Ready; }
    Status status() const { return status_; }
    int fd() const { return fd_.get(); }
    // The errno behind Failed.
    int error() const { return error_; }
    // The path as a message shows it: with "$HOME" in it where there is no home folder.
    const std::string& path() const { return path_; }
    // EFCreateError "Cannot create file %s" for the folder, for an operation that needs it.
    [[noreturn]] void fail() const;

private:
    Status status_ = Status::Missing;
    int error_ = 0;
    std::string path_;
    Fd fd_;
};

} // namespace core::fs::detail
