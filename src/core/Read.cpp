// Reading a file whole or a piece at a time, under a shared lock.
#include "FileOps.h"

#include "Exceptions.h"
#include "FileLayer.h"
#include "Resolver.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace core::fs {

using namespace detail;

namespace {

// Opens an existing regular file for reading under a shared lock, or fails as a read does.
Fd openForReading(std::string_view path, struct stat& st) {
    const Resolved found = resolve(path);
    if (found.status != Lookup::Found)
        throw cannotOpen(path);
    // O_NONBLOCK keeps a FIFO from stalling the open; it is refused below anyway.
    Fd fd(::open(found.native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpen(path);
    if (lockWhole(fd.get(), F_RDLCK) == LockResult::HeldByAnother)
        throw cannotOpen(path);
    return fd;
}

// Up to room bytes at the current position; 0 at the end.
std::size_t readSome(int fd, char* out, std::size_t room) {
    for (;;) {
        ssize_t n = ::read(fd, out, room);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw streamReadError();
    }
}

} // namespace

std::string readWholeFile(std::string_view path, std::size_t atMost) {
    struct stat st;
    Fd fd = openForReading(path, st);
    try {
        // One byte more than the size, so that a file grown since the fstat shows at once.
        const std::size_t size = static_cast<std::size_t>(st.st_size);
        std::string content(size < atMost ? size + 1 : atMost, '\0');
        std::size_t have = 0;
        while (have < atMost) {
            if (have == content.size())
                content.resize(std::min(content.size() * 2, atMost));
            std::size_t n = readSome(fd.get(), content.data() + have, content.size() - have);
            if (n == 0)
                break;
            have += n;
        }
        content.resize(have);
        return content;
    } catch (const std::bad_alloc&) {
        throw outOfMemory();
    } catch (const std::length_error&) {
        throw outOfMemory();
    }
}

FileReader::FileReader(std::string_view path, std::size_t atMost) : atMost_(atMost) {
    struct stat st;
    fd_ = openForReading(path, st);
}

std::size_t FileReader::read(char* out, std::size_t room) {
    room = std::min(room, atMost_ - done_);
    std::size_t n = room == 0 ? 0 : readSome(fd_.get(), out, room);
    done_ += n;
    return n;
}

void FileReader::rewind() {
    if (::lseek(fd_.get(), 0, SEEK_SET) != 0)
        throw streamReadError();
    done_ = 0;
}

} // namespace core::fs
