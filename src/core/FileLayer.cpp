#include "FileLayer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace core::fs::detail {

LockResult lockDescription(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EACCES ? LockResult::HeldByAnother
                                                  : LockResult::Unavailable;
    }
    return LockResult::Taken;
}

// Linux locks are advisory: the fcntl lock keeps instances of this program and programs that
// lock by fcntl off each other's files, the flock one those that use flock(), which Linux
// keeps apart. On NFS flock() is an fcntl lock already, and would collide with the one just
// taken. A file system without locks (some network mounts) is used unlocked.
LockResult lockWhole(int fd, short type) {
    LockResult result = lockDescription(fd, type);
    if (result == LockResult::HeldByAnother)
        return result;
    struct statfs fsInfo {};
    if (::fstatfs(fd, &fsInfo) == 0 && fsInfo.f_type == NFS_SUPER_MAGIC)
        return result;
    while (::flock(fd, (type == F_RDLCK ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? LockResult::HeldByAnother : result;
    }
    return LockResult::Taken;
}

namespace {

// Every byte with write, or with pwrite from *at on; a write that makes no progress counts as a
// full disk.
bool writeFully(int fd, std::string_view bytes, off_t* at) {
    while (!bytes.empty()) {
        ssize_t n = at ? ::pwrite(fd, bytes.data(), bytes.size(), *at)
                       : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        if (at)
            *at += n;
    }
    return true;
}

} // namespace

bool writeAll(int fd, std::string_view bytes) { return writeFully(fd, bytes, nullptr); }

bool pwriteAll(int fd, std::string_view bytes, off_t at) { return writeFully(fd, bytes, &at); }

bool preadAll(int fd, char* out, std::size_t length, off_t at) {
    while (length > 0) {
        ssize_t n = ::pread(fd, out, length, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        length -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

bool copyBytes(int from, off_t fromAt, int to, off_t toAt, off_t length) {
    std::vector<char> chunk(static_cast<std::size_t>(std::min<off_t>(length, off_t{1} << 20)));
    while (length > 0) {
        ssize_t n = ::pread(from, chunk.data(), std::min<off_t>(length, chunk.size()), fromAt);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        if (!pwriteAll(to, std::string_view(chunk.data(), static_cast<std::size_t>(n)), toAt))
            return false;
        fromAt += n;
        toAt += n;
        length -= n;
    }
    return true;
}

std::string randomTag() {
    unsigned char random[8];
    std::size_t have = 0;
    while (have < sizeof random) {
        ssize_t n = ::getrandom(random + have, sizeof random - have, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("no random numbers");
        have += static_cast<std::size_t>(n);
    }
    char tag[17];
    for (std::size_t i = 0; i < sizeof random; ++i)
        std::snprintf(tag + 2 * i, 3, "%02x", random[i]);
    return std::string(tag, 16);
}

std::uint64_t pageHash(std::string_view bytes) {
    // Eight bytes at a time, each word mixed in with a multiply and a rotation, then a final
    // avalanche: fast over a large file, and every byte changes the whole result.
    constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t h = 0x27D4EB2F165667C5ull ^ (bytes.size() * kPrime1);
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h ^= ((word * kPrime2) << 31 | (word * kPrime2) >> 33) * kPrime1;
        h = (h << 27 | h >> 37) * kPrime1 + 0x85EBCA77C2B2AE63ull;
    }
    for (; i < bytes.size(); ++i) {
        h ^= static_cast<unsigned char>(bytes[i]) * 0x165667B19E3779F9ull;
        h = (h << 11 | h >> 53) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= 0x165667B19E3779F9ull;
    h ^= h >> 32;
    return h;
}

Identity identityOf(const struct stat& st) {
    Identity id;
    id.device = static_cast<unsigned long long>(st.st_dev);
    id.inode = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<long long>(st.st_size);
    id.mtimeSec = st.st_mtim.tv_sec;
    id.mtimeNsec = st.st_mtim.tv_nsec;
    id.ctimeSec = st.st_ctim.tv_sec;
    id.ctimeNsec = st.st_ctim.tv_nsec;
    id.mode = static_cast<unsigned>(st.st_mode);
    id.owner = static_cast<unsigned long long>(st.st_uid);
    id.links = static_cast<unsigned>(st.st_nlink);
    return id;
}

bool stillNamed(int folder, const std::string& name, int fd, struct stat* st) {
    struct stat named;
    return ::fstat(fd, st) == 0 && st->st_nlink > 0 &&
           ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_ino == st->st_ino && named.st_dev == st->st_dev;
}

Fd createLocked(int folder, const std::string& name, int flags, mode_t mode) {
    Fd fd(::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd)
        return fd;
    struct stat mine;
    if (lockDescription(fd.get(), F_WRLCK) == LockResult::HeldByAnother ||
        !stillNamed(folder, name, fd.get(), &mine)) {
        fd.reset();
        errno = EEXIST; // taken away in between: try another name
    }
    return fd;
}

Fd openFolderOf(const std::string& path) {
    return Fd(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
}

namespace {

std::vector<std::string_view> namesOf(std::string_view path) {
    std::vector<std::string_view> names;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('/'), path.size());
        if (end > 0)
            names.push_back(path.substr(0, end));
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string path;
    for (const std::string& n : names)
        path += "/" + n;
    return path.empty() ? "/" : path;
}

} // namespace

std::optional<std::string> followLinks(const std::string& native) {
    std::string start = native;
    if (start.empty() || start.front() != '/') {
        std::vector<char> cwd(PATH_MAX);
        if (!::getcwd(cwd.data(), cwd.size()))
            return std::nullopt;
        start = childPath(cwd.data(), start);
    }
    std::deque<std::string> rest;
    for (std::string_view n : namesOf(start))
        rest.emplace_back(n);
    std::vector<std::string> done;
    int links = 0;
    while (!rest.empty()) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (!done.empty())
                done.pop_back();
            continue;
        }
        const std::string folder = joined(done);
        const std::string path = childPath(folder, name);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT && rest.empty()) {
                done.push_back(name);
                break;
            }
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) {
            done.push_back(name);
            continue;
        }
        struct stat in;
        if (++links > 40 || ::stat(folder.c_str(), &in) != 0)
            return std::nullopt;
        const bool openSticky = (in.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        if (openSticky && st.st_uid != ::geteuid() && st.st_uid != in.st_uid)
            return std::nullopt;
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
        if (n <= 0)
            return std::nullopt;
        const std::string_view to(link.data(), static_cast<std::size_t>(n));
        if (to.front() == '/')
            done.clear();
        const std::vector<std::string_view> names = namesOf(to);
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            rest.emplace_front(*it);
    }
    return joined(done);
}

bool isReadOnly(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(nativePath.c_str(), W_OK) != 0;
}

} // namespace core::fs::detail
