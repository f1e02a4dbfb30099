#pragma once

#include "Posix.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The file operations of the library and of documents. Paths are library paths (see
// LibraryPaths.h) and are resolved by Resolver.h; the message of every failure shows the
// path exactly as it was given. No file stays open after a call returns or throws.
namespace core::fs {

// The whole file, read in one request into one piece of memory, under a shared lock.
// EFOpenError "Cannot open file %s" when it cannot be opened (missing, a folder, a refused
// name, denied, locked for writing by another instance, too long a path); EReadError when
// reading fails after the open; EOutOfMemory when the content does not fit in memory.
// With atMost, a longer file gives only its first atMost bytes: a caller that could not take
// more anyway never has a file of any size pulled into memory.
std::string readWholeFile(std::string_view path, std::size_t atMost = std::string::npos);

// The same file read a piece at a time, for a reader that uses the bytes as they come and
// needs no copy of the whole: opened, checked and locked as above for the life of the object,
// and read from the start again after rewind(). Gives at most atMost bytes in all.
class FileReader {
public:
    explicit FileReader(std::string_view path, std::size_t atMost = std::string::npos);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Up to room bytes; 0 at the end. EReadError when reading fails.
    std::size_t read(char* out, std::size_t room);
    void rewind();

private:
    Fd fd_;
    std::size_t atMost_;
    std::size_t done_ = 0;
};

// Saves bytes as the file's whole content, so that after any failure, kill or power cut the
// file holds all its old bytes or all its new ones, and keeps its mode, owner, group, links,
// ACLs and extended attributes. The new content goes into a new file that is renamed over
// the old one where that keeps all of it (the file is ours, or we are root, it has one link
// and the folder allows it); else the file is overwritten in place, once its old bytes are in
// a synced backup in the state folder. Each save first writes down in the state folder what
// it is about to do, and settles what the records of killed saves and appends name; nothing
// it finds beside the file is trusted. A link is followed to the file it names, except one
// that another user left in a sticky folder open to all (as /tmp is).
// EFCreateError "Cannot create file %s" when it cannot be created (missing folder, read-only
// file, not a regular file, refused or too long a name, locked, too long a path, a link that
// may not be followed), and with the state folder's path when that folder cannot be had or is
// not the user's own, closed to others; EWriteError "Stream write error" when writing or
// syncing falls short, the size limit forbids the new size or no room can be claimed.
void saveFile(std::string_view path, std::string_view bytes);

// The folder of what the program keeps between runs: $XDG_STATE_HOME/tegoplet, by default
// ~/.local/state/tegoplet. Empty when there is no home folder.
std::string stateFolder();

// Text the editor keeps when the session ends with it unsaved, for the next start to offer
// back: "unsaved-<date>-<time>-<process>.htm" files in the state folder, mode 0600, written
// by saveFile. newKeptTextPath makes the file (the folder too) and gives its path, or fails
// with "Cannot create file %s" naming the path it would have had; keptTextPath is the newest
// kept text, or empty; forgetKeptText removes it once the user has answered.
std::string newKeptTextPath();
std::string keptTextPath();
void forgetKeptText(const std::string& path);

// Settles what saves and appends killed in an earlier run left; the program does this when
// it starts. Records that a live run holds are left alone. A file written in place that was
// changed by another program after its save was killed is left as it is, and its old bytes
// are put beside it; the texts returned tell the user so, and of a state folder that cannot
// be trusted.
std::vector<std::string> restoreInterruptedSaves() noexcept;

// Appending lines to an existing file: open, write lines, close, each checked. Every failure
// is an EInOutError with a Windows error code, thrown after the file was released, but for a
// state folder that cannot be had ("Cannot create file %s" with its path, as for a save).
// The append is all or nothing: its record in the state folder holds the file's length and
// every byte of the entry before any of them goes out, so that a write or close that fails
// cuts the file back at once, and a kill is cut back by the next start or append. A write or
// close without an open file fails with code 103.
class AppendFile {
public:
    static constexpr std::size_t kBufferSize = 128;

    AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    // Releases the file without flushing (a call that threw left it so); what an unfinished
    // entry had put out is taken back.
    ~AppendFile();

    void open(std::string_view path);
    void writeLine(std::string_view text); // text + CR LF
    void close();
    bool isOpen() const { return bool(fd_); }

private:
    struct Journal;

    void put(std::string_view bytes);
    void flush();
    void cutBack(int fd) noexcept;
    [[noreturn]] void abandon(int code);
    [[noreturn]] void fail(int code);

    Fd fd_;
    long long lengthAtOpen_ = 0;
    char buffer_[kBufferSize]{};
    std::size_t buffered_ = 0;
    std::unique_ptr<Journal> journal_;
};

// The Windows error code that an append shows for a Linux errno (the table is in Append.cpp).
int windowsErrorCode(int linuxErrno);

} // namespace core::fs
