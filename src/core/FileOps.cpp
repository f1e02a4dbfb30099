#include "FileOps.h"

#include "Exceptions.h"
#include "FileOpsTesting.h"
#include "Resolver.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace core::fs {

namespace testing {
int (*fdatasyncHook)(int) = ::fdatasync;
int (*closeHook)(int) = ::close;
bool avoidTmpfile = false;
} // namespace testing

namespace {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

enum class LockResult { Taken, HeldByAnother, Unavailable };

// Linux locks are advisory, so this keeps instances of this program off each other's files.
// Open-file-description locks belong to the open file, not the process, so two opens in one
// process conflict too. A file system without locks (some network mounts) is used unlocked.
LockResult lockWhole(int fd, short type) {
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

// False with errno set when the file takes no more; a write that makes no progress counts
// as a full disk.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool pwriteAll(int fd, std::string_view bytes) {
    off_t at = 0;
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name that no saved file has; short, so it fits wherever the target's name fits.
std::string tempName() {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (static_cast<unsigned long long>(counter++) * 0x9E3779B97F4A7C15ull);
    char name[32];
    std::snprintf(name, sizeof name, ".tegoplet-%012llx", x & 0xFFFFFFFFFFFFull);
    return name;
}

// The new content of a save, in a file of the target's folder that has no name yet, or a
// hidden one; whatever has not been put in place is gone when this goes.
class TempFile {
public:
    explicit TempFile(int folder) : folder_(folder) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { dropName(); }

    int fd() const { return fd_.get(); }
    bool anonymous() const { return anonymous_; }

    // 0, or the errno of the failure.
    int create(mode_t mode, bool tryTmpfile) {
        if (tryTmpfile && !testing::avoidTmpfile) {
            fd_.reset(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (fd_) {
                anonymous_ = true;
                return 0;
            }
            // Kernels and file systems without O_TMPFILE say so in one of these ways.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        anonymous_ = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempName();
            fd_.reset(::openat(folder_, name.c_str(),
                               O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode));
            if (fd_) {
                name_ = std::move(name);
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }

    // Gives the file the name target in its folder, beside any name it has. False with errno
    // set; EEXIST when target is taken.
    bool link(const std::string& target) {
        if (!anonymous_)
            return ::linkat(folder_, name_.c_str(), folder_, target.c_str(), 0) == 0;
        char proc[64];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_.get());
        if (::linkat(AT_FDCWD, proc, folder_, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != ENOENT)
            return false;
        // No /proc: AT_EMPTY_PATH does the same for a process that may use it.
        return ::linkat(fd_.get(), "", folder_, target.c_str(), AT_EMPTY_PATH) == 0;
    }

    // A hidden name for an anonymous file, so that it can be renamed over the target.
    bool nameIt() {
        if (!anonymous_)
            return true;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempName();
            if (link(name)) {
                name_ = std::move(name);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        errno = EEXIST;
        return false;
    }

    bool renameOver(const std::string& target) {
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0)
            return false;
        name_.clear();
        return true;
    }

    void dropName() {
        if (!name_.empty())
            ::unlinkat(folder_, name_.c_str(), 0);
        name_.clear();
    }

private:
    int folder_;
    Fd fd_;
    bool anonymous_ = false;
    std::string name_;
};

enum class Step { Done, FolderTakesNoFile, CannotCreate, WriteFailed, NoProcForLink };

// Writes bytes to a new file in the folder and puts it in place of name, or under name when
// there is no file yet. Until the rename the old file is untouched.
Step replaceThroughTemp(int folder, const std::string& name, const struct stat* old,
                        std::string_view bytes, bool tryTmpfile) {
    TempFile temp(folder);
    // A new file gets what open(O_CREAT, 0666) would give it under the umask.
    if (int err = temp.create(old ? 0600 : 0666, tryTmpfile))
        return err == EACCES || err == EPERM || err == EROFS ? Step::FolderTakesNoFile
                                                             : Step::CannotCreate;
    if (old) {
        // Owner first: a change of owner clears the set-id bits that fchmod then restores.
        if (::geteuid() == 0 && ::fchown(temp.fd(), old->st_uid, old->st_gid) != 0)
            return Step::CannotCreate;
        if (::fchmod(temp.fd(), old->st_mode & 07777) != 0)
            return Step::CannotCreate;
    }
    if (!writeAll(temp.fd(), bytes) || testing::fdatasyncHook(temp.fd()) != 0)
        return Step::WriteFailed;
    if (old) {
        if (!temp.nameIt())
            return errno == ENOENT && temp.anonymous() ? Step::NoProcForLink : Step::WriteFailed;
        if (!temp.renameOver(name))
            return Step::WriteFailed;
    } else {
        if (!temp.link(name)) {
            if (errno == EEXIST)
                return Step::CannotCreate;
            return errno == ENOENT && temp.anonymous() ? Step::NoProcForLink : Step::WriteFailed;
        }
        temp.dropName();
    }
    return ::fsync(folder) == 0 ? Step::Done : Step::WriteFailed;
}

// For a folder that takes no new file: the old content is overwritten, under the lock. The
// room is claimed first, so a full disk shows before a byte of the old content is touched.
bool writeInPlace(int fd, std::string_view bytes) {
    if (!bytes.empty() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    return pwriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
           testing::fdatasyncHook(fd) == 0;
}

} // namespace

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
    Fd fd = openForReading(path, st);
    fd_ = fd.get();
    fd.release();
}

FileReader::~FileReader() { ::close(fd_); }

std::size_t FileReader::read(char* out, std::size_t room) {
    room = std::min(room, atMost_ - done_);
    std::size_t n = room == 0 ? 0 : readSome(fd_, out, room);
    done_ += n;
    return n;
}

void FileReader::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        throw streamReadError();
    done_ = 0;
}

void saveFile(std::string_view path, std::string_view bytes) {
    const Resolved found = resolve(path);
    if (found.status != Lookup::Found && found.status != Lookup::MissingFile)
        throw cannotCreate(path);
    std::string target = found.native;
    Fd old;
    struct stat oldStat {};
    if (found.status == Lookup::Found) {
        // A link is followed: the file it names is replaced, and the link stays.
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(target.c_str(), nullptr),
                                                         &std::free);
        if (!real)
            throw cannotCreate(path);
        target = real.get();
        struct stat st;
        if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || isReadOnly(target))
            throw cannotCreate(path);
        // Opened only to hold the lock (and for the write in place); never truncated here.
        old.reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!old || ::fstat(old.get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode))
            throw cannotCreate(path);
        // Held until the new file is in place, so no other instance reads half a save.
        if (lockWhole(old.get(), F_WRLCK) == LockResult::HeldByAnother)
            throw cannotCreate(path);
    }
    Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        throw cannotCreate(path);
    const std::string name = nameOf(target);
    const struct stat* oldFile = old ? &oldStat : nullptr;

    Step step = replaceThroughTemp(folder.get(), name, oldFile, bytes, true);
    if (step == Step::NoProcForLink)
        step = replaceThroughTemp(folder.get(), name, oldFile, bytes, false);
    switch (step) {
    case Step::Done:
        return;
    case Step::FolderTakesNoFile:
        if (!old)
            throw cannotCreate(path);
        if (!writeInPlace(old.get(), bytes))
            throw streamWriteError();
        return;
    case Step::CannotCreate:
        throw cannotCreate(path);
    case Step::WriteFailed:
    case Step::NoProcForLink:
        throw streamWriteError();
    }
}

bool isReadOnly(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(nativePath.c_str(), W_OK) != 0;
}

// --- Appending ---------------------------------------------------------------------------

namespace {

// Windows error codes of an append, for the Linux errno behind the failure. The resolver
// settles some before any call: a refused name 123 (ERROR_INVALID_NAME), a path of more
// than 259 characters 3, a missing folder 3, a missing file 2; a read-only file, a folder or
// anything but a regular file is 5, and a lock held by another instance is 32.
struct ErrnoCode {
    int linuxErrno;
    int windowsCode;
};
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, 2},       // ERROR_FILE_NOT_FOUND
    {ENOTDIR, 3},      // ERROR_PATH_NOT_FOUND
    {ENAMETOOLONG, 3}, // ERROR_PATH_NOT_FOUND
    {ELOOP, 3},        // ERROR_PATH_NOT_FOUND: the links go round
    {EMFILE, 4},       // ERROR_TOO_MANY_OPEN_FILES
    {ENFILE, 4},       // ERROR_TOO_MANY_OPEN_FILES
    {EACCES, 5},       // ERROR_ACCESS_DENIED
    {EPERM, 5},        // ERROR_ACCESS_DENIED
    {EISDIR, 5},       // ERROR_ACCESS_DENIED: the path names a folder
    {EROFS, 5},        // ERROR_ACCESS_DENIED: read-only file system
    {EBADF, 6},        // ERROR_INVALID_HANDLE
    {ENOMEM, 8},       // ERROR_NOT_ENOUGH_MEMORY
    {EAGAIN, 32},      // ERROR_SHARING_VIOLATION
    {ETXTBSY, 32},     // ERROR_SHARING_VIOLATION
    {EBUSY, 32},       // ERROR_SHARING_VIOLATION
    {EEXIST, 80},      // ERROR_FILE_EXISTS
    {EINVAL, 87},      // ERROR_INVALID_PARAMETER
    {EPIPE, 109},      // ERROR_BROKEN_PIPE
    {ENOSPC, 112},     // ERROR_DISK_FULL
    {EDQUOT, 112},     // ERROR_DISK_FULL
    {EFBIG, 112},      // ERROR_DISK_FULL: past the largest file allowed
    {EIO, 1117},       // ERROR_IO_DEVICE
};
constexpr int kOtherErrno = 31;       // ERROR_GEN_FAILURE, for every errno not above
constexpr int kInvalidName = 123;     // ERROR_INVALID_NAME
constexpr int kPathNotFound = 3;      // ERROR_PATH_NOT_FOUND
constexpr int kFileNotFound = 2;      // ERROR_FILE_NOT_FOUND
constexpr int kAccessDenied = 5;      // ERROR_ACCESS_DENIED
constexpr int kSharingViolation = 32; // ERROR_SHARING_VIOLATION
constexpr int kFileNotOpen = 103;     // Pascal's "file not open", for a call out of order

} // namespace

int windowsErrorCode(int linuxErrno) {
    for (const ErrnoCode& e : kErrnoCodes)
        if (e.linuxErrno == linuxErrno)
            return e.windowsCode;
    return kOtherErrno;
}

AppendFile::~AppendFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void AppendFile::open(std::string_view path) {
    if (fd_ >= 0)
        close();
    const Resolved found = resolve(path);
    switch (found.status) {
    case Lookup::Found:
        break;
    case Lookup::MissingFile:
        fail(kFileNotFound);
    case Lookup::MissingFolder:
    case Lookup::TooLong:
        fail(kPathNotFound);
    case Lookup::Refused:
        fail(kInvalidName);
    }
    // Checked by the bits as well as by access(), so a read-only file stays so for root.
    if (isReadOnly(found.native))
        fail(kAccessDenied);
    // O_APPEND: whatever happens, bytes only ever go after the last one.
    fd_ = ::open(found.native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        fail(windowsErrorCode(errno));
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        fail(kAccessDenied);
    if (lockWhole(fd_, F_WRLCK) == LockResult::HeldByAnother)
        fail(kSharingViolation);
    off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0)
        fail(windowsErrorCode(errno));
    lengthAtOpen_ = end;
    buffered_ = 0;
}

void AppendFile::writeLine(std::string_view text) {
    if (fd_ < 0)
        fail(kFileNotOpen);
    put(text);
    put("\r\n");
}

void AppendFile::close() {
    if (fd_ < 0)
        fail(kFileNotOpen);
    flush();
    // A second descriptor keeps the file, and its lock, so that a failed close can still cut
    // the file back.
    Fd spare(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    int fd = std::exchange(fd_, -1);
    if (testing::closeHook(fd) != 0) {
        int code = windowsErrorCode(errno);
        if (spare)
            (void)::ftruncate(spare.get(), static_cast<off_t>(lengthAtOpen_));
        throw EInOutError(code);
    }
}

void AppendFile::put(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t n = std::min(kBufferSize - buffered_, bytes.size());
        std::memcpy(buffer_ + buffered_, bytes.data(), n);
        buffered_ += n;
        bytes.remove_prefix(n);
        if (buffered_ == kBufferSize)
            flush();
    }
}

void AppendFile::flush() {
    std::string_view pending(buffer_, buffered_);
    buffered_ = 0;
    if (!writeAll(fd_, pending)) {
        int code = windowsErrorCode(errno);
        // Half a line must not stay behind in a list file.
        (void)::ftruncate(fd_, static_cast<off_t>(lengthAtOpen_));
        fail(code);
    }
}

void AppendFile::fail(int code) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    buffered_ = 0;
    throw EInOutError(code);
}

} // namespace core::fs
