#pragma once

#include "Posix.h"

#include <cstddef>
#include <string>
#include <string_view>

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
// a synced backup and the room for the new ones is claimed. Leftovers of a killed save in
// the folder are settled first. EFCreateError "Cannot create file %s" when it cannot be
// created (missing folder, read-only file, not a regular file, refused or too long a name,
// locked, too long a path); EWriteError "Stream write error" when writing or syncing falls
// short, the size limit forbids the new size or no room can be claimed.
void saveFile(std::string_view path, std::string_view bytes);

// The folder of what the program keeps between runs: $XDG_STATE_HOME/tegoplet, by default
// ~/.local/state/tegoplet. Empty when there is no home folder.
std::string stateFolder();

// Text the editor keeps when the session ends with it unsaved, for the next start to offer
// back: "unsaved-<date>-<time>-<process>.htm" files in the state folder, written by saveFile.
// A new name, the folder made (empty when there is none); the newest kept text, or empty;
// and its removal once it was offered.
std::string newKeptTextPath();
std::string keptTextPath();
void forgetKeptText(const std::string& path);

// Puts back the old bytes of every file whose save in place was killed; the program does
// this when it starts. Backups that a live save holds are left alone.
void restoreInterruptedSaves() noexcept;

// A file is read-only when it has no write permission bit or the process may not write it;
// the first test holds for root too.
bool isReadOnly(const std::string& nativePath);

// Appending lines to an existing file: open, write lines, close, each checked. Every failure
// is an EInOutError with a Windows error code, thrown after the file was released. When a
// write or the close fails, the file is cut back to the length it had when it was opened.
// A write or close without an open file fails with code 103.
class AppendFile {
public:
    static constexpr std::size_t kBufferSize = 128;

    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    // Releases the file without flushing (a call that threw left it so).
    ~AppendFile() = default;

    void open(std::string_view path);
    void writeLine(std::string_view text); // text + CR LF
    void close();
    bool isOpen() const { return bool(fd_); }

private:
    void put(std::string_view bytes);
    void flush();
    [[noreturn]] void fail(int code);

    Fd fd_;
    long long lengthAtOpen_ = 0;
    char buffer_[kBufferSize]{};
    std::size_t buffered_ = 0;
};

// The Windows error code that an append shows for a Linux errno (the table is in FileOps.cpp).
int windowsErrorCode(int linuxErrno);

} // namespace core::fs
