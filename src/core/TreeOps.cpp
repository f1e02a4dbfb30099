#include "TreeOps.h"

#include "Folders.h"
#include "Manifest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace core::treeops {

namespace mf = core::manifest;

namespace {

ssize_t readSome(int fd, char* buffer, std::size_t room) {
    ssize_t n;
    do
        n = ::read(fd, buffer, room);
    while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

std::string reason(int error) { return std::strerror(error); }

[[noreturn]] void fail(const std::string& path, int error) {
    throw Failure(mf::escape(path) + ": " + reason(error));
}

bool ours(const struct stat& st) { return st.st_uid == ::geteuid(); }

Fd openFolder(int at, const char* name) {
    return Fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd openRegular(int at, const char* name) {
    Fd fd(::openat(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        fd.reset();
        errno = EINVAL;
    }
    return fd;
}

std::optional<std::vector<std::string>> namesIn(int folder) {
    // The copy shares its offset with folder: from the start, whoever read it before.
    Fd copy(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (copy && ::lseek(copy.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    Dir dir(std::move(copy));
    if (!dir)
        return std::nullopt;
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* e = dir.next()) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
        errno = 0;
    }
    if (errno != 0)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

void writeAll(int fd, const char* p, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(path, n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

Hashed hashOf(int fd, std::uint64_t atMost) {
    Hashed out;
    Sha256 sha;
    char buffer[65536];
    while (out.size < atMost) {
        ssize_t n = readSome(fd, buffer, std::min<std::uint64_t>(sizeof buffer, atMost - out.size));
        if (n < 0) {
            out.error = errno;
            return out;
        }
        if (n == 0)
            break;
        sha.update(buffer, static_cast<std::size_t>(n));
        out.size += static_cast<std::uint64_t>(n);
    }
    out.hash = sha.hex();
    return out;
}

Hashed hashOf(int folder, const std::string& name, std::uint64_t atMost) {
    Fd fd = openRegular(folder, name.c_str());
    if (!fd)
        return Hashed{errno, {}, 0};
    return hashOf(fd.get(), atMost);
}

std::optional<std::string> contentOf(int folder, const char* name) {
    Fd fd = openRegular(folder, name);
    if (!fd)
        return std::nullopt;
    std::string out;
    char buffer[65536];
    ssize_t n;
    while ((n = readSome(fd.get(), buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > kReadLimit) {
            errno = EFBIG;
            return std::nullopt;
        }
    }
    if (n < 0)
        return std::nullopt;
    return out;
}

int copyBytes(int in, int out, const std::string& outPath, Sha256* sha) {
    char buffer[65536];
    while (true) {
        ssize_t n = readSome(in, buffer, sizeof buffer);
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (sha)
            sha->update(buffer, static_cast<std::size_t>(n));
        writeAll(out, buffer, static_cast<std::size_t>(n), outPath);
    }
}

void writeNew(int folder, const char* name, std::string_view bytes, mode_t mode,
              const std::string& path) {
    Fd fd(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd)
        fail(path, errno);
    writeAll(fd.get(), bytes.data(), bytes.size(), path);
    if (::fchmod(fd.get(), mode) != 0)
        fail(path, errno);
}

Kind kindOf(mode_t mode) {
    return S_ISREG(mode)   ? Kind::File
           : S_ISDIR(mode) ? Kind::Folder
           : S_ISLNK(mode) ? Kind::Link
                           : Kind::Other;
}

std::optional<std::string> linkTarget(int folder, const char* name) {
    std::string target(256, '\0');
    while (true) {
        ssize_t n = ::readlinkat(folder, name, target.data(), target.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

bool walk(int folder, const std::string& prefix, const std::set<std::string>& skipAtTop,
          std::vector<Node>& out, int depth) {
    std::optional<std::vector<std::string>> names = namesIn(folder);
    if (!names)
        return false;
    for (const std::string& name : *names) {
        if (prefix.empty() && skipAtTop.count(name))
            continue;
        Node node;
        node.path = fs::childPath(prefix, name);
        if (::fstatat(folder, name.c_str(), &node.st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone since the listing
        node.kind = kindOf(node.st.st_mode);
        if (node.kind == Kind::File) {
            Hashed h = hashOf(folder, name);
            node.error = h.error;
            node.hash = std::move(h.hash);
            out.push_back(std::move(node));
        } else if (node.kind == Kind::Link) {
            std::optional<std::string> target = linkTarget(folder, name.c_str());
            if (!target)
                node.error = errno;
            else
                node.target = std::move(*target);
            out.push_back(std::move(node));
        } else if (node.kind == Kind::Folder) {
            Fd sub = depth < kDepth ? openFolder(folder, name.c_str()) : Fd();
            if (!sub)
                node.error = depth < kDepth ? errno : ELOOP;
            std::size_t at = out.size();
            std::string path = node.path; // out grows below, which moves its nodes
            out.push_back(std::move(node));
            if (sub && !walk(sub.get(), path, skipAtTop, out, depth + 1))
                out[at].error = errno;
        } else {
            out.push_back(std::move(node));
        }
    }
    return true;
}

Fd openParent(int root, const std::string& path, std::string& leaf) {
    Fd at(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1) {
        std::string name = path.substr(start, slash - start);
        at = openFolder(at.get(), name.c_str());
        if (!at)
            return at;
    }
    leaf = path.substr(start);
    return at;
}

bool removeOurs(int parent, const char* name, dev_t device, int depth) {
    struct stat st;
    if (::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parent, name, 0) == 0 || errno == ENOENT;
    if (!ours(st) || st.st_dev != device || depth > kDepth * 2) {
        errno = EPERM;
        return false;
    }
    Fd folder = openFolder(parent, name);
    struct stat opened;
    if (!folder || ::fstat(folder.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev)
        return false;
    if ((opened.st_mode & S_IRWXU) != S_IRWXU &&
        ::fchmod(folder.get(), opened.st_mode | S_IRWXU) != 0)
        return false;
    bool whole = true;
    int firstError = 0;
    if (std::optional<std::vector<std::string>> names = namesIn(folder.get())) {
        for (const std::string& child : *names)
            if (!removeOurs(folder.get(), child.c_str(), device, depth + 1) && whole) {
                whole = false;
                firstError = errno;
            }
    } else {
        return false;
    }
    folder.reset();
    if (!whole) {
        errno = firstError;
        return false;
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

int renameNoReplace(int fromAt, const char* from, int toAt, const char* to) {
    int r = ::renameat2(fromAt, from, toAt, to, RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the flag: the lock keeps other launchers away, and a name that
        // is taken is checked just before.
        struct stat st;
        if (::fstatat(toAt, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
        r = ::renameat(fromAt, from, toAt, to);
    }
    return r;
}

} // namespace core::treeops
