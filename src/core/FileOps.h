#pragma once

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
    ~FileReader();

    // Up to room bytes; 0 at the end. EReadError when reading fails.
    std::size_t read(char* out, std::size_t room);
    void rewind();

private:
    int fd_ = -1;
    std::size_t atMost_;
    std::size_t done_ = 0;
};

// Saves bytes as the file's whole content, so that the old file survives whole whatever
// fails. EFCreateError "Cannot create file %s" when it cannot be created (missing folder,
// read-only file, not a regular file, refused name, locked, too long a path); EWriteError
// "Stream write error" when writing or syncing falls short.
void saveFile(std::string_view path, std::string_view bytes);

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
    ~AppendFile(); // releases the file without flushing (a call that threw left it so)

    void open(std::string_view path);
    void writeLine(std::string_view text); // text + CR LF
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    void put(std::string_view bytes);
    void flush();
    [[noreturn]] void fail(int code);

    int fd_ = -1;
    long long lengthAtOpen_ = 0;
    char buffer_[kBufferSize]{};
    std::size_t buffered_ = 0;
};

// The Windows error code that an append shows for a Linux errno (the table is in FileOps.cpp).
int windowsErrorCode(int linuxErrno);

} // namespace core::fs
