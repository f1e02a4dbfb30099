#include "FileOps.h"

#include "Exceptions.h"
#include "FileOpsTesting.h"
#include "Posix.h"
#include "Resolver.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <memory>
#include <new>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace core::fs {

namespace testing {
constinit Seam<int (*)(int)> fdatasyncHook{::fdatasync};
constinit Seam<int (*)(int)> closeHook{::close};
constinit Seam<int (*)(int, int, off_t, off_t)> fallocateHook{::fallocate};
constinit Seam<bool> avoidTmpfile{false};
} // namespace testing

namespace {

enum class LockResult { Taken, HeldByAnother, Unavailable };

// Open-file-description locks belong to the open file, not the process, so two opens in one
// process conflict too.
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

bool pwriteAll(int fd, std::string_view bytes, off_t at) {
    while (!bytes.empty()) {
        ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Copies length bytes from one file to another, each from its own offset.
bool copyBytes(int from, off_t fromAt, int to, off_t toAt, off_t length) {
    std::vector<char> chunk(std::min<off_t>(length, off_t{1} << 20));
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

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

constexpr std::string_view kTempPrefix = ".tegoplet-";
constexpr std::string_view kBackupSuffix = ".backup";
constexpr std::string_view kStateBackupPrefix = "backup-";
constexpr std::size_t kTagLength = 12;

// Twelve hex digits that no other save of this moment has.
std::string uniqueTag() {
    static std::atomic<unsigned> counter{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                           (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                           (static_cast<unsigned long long>(::getpid()) << 32) ^
                           (static_cast<unsigned long long>(counter++) * 0x9E3779B97F4A7C15ull);
    char tag[32];
    std::snprintf(tag, sizeof tag, "%012llx", x & 0xFFFFFFFFFFFFull);
    return tag;
}

// A hidden name that no saved file has; short, so it fits wherever the target's name fits.
std::string tempName() { return std::string(kTempPrefix) + uniqueTag(); }

bool isTag(std::string_view s) {
    return s.size() == kTagLength &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Whether a name in a document's folder is one that a save of this program leaves while it
// runs: a temporary file, or a backup (then *tag is set).
enum class Leftover { None, Temp, Backup };
Leftover leftoverKind(std::string_view name, std::string* tag) {
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix)
        return Leftover::None;
    name.remove_prefix(kTempPrefix.size());
    if (isTag(name))
        return Leftover::Temp;
    if (name.size() == kTagLength + kBackupSuffix.size() && isTag(name.substr(0, kTagLength)) &&
        name.substr(kTagLength) == kBackupSuffix) {
        *tag = std::string(name.substr(0, kTagLength));
        return Leftover::Backup;
    }
    return Leftover::None;
}

bool makeFolders(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::string parent = folderOf(path);
    if (parent != path && !makeFolders(parent))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// A file created under a fresh name in folder, locked, so that a tidy-up of another instance
// never takes it for a leftover: the name is checked again once the lock is held.
Fd createLocked(int folder, const std::string& name, int flags, mode_t mode) {
    Fd fd(::openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd)
        return fd;
    struct stat mine, named;
    if (lockDescription(fd.get(), F_WRLCK) == LockResult::HeldByAnother ||
        ::fstat(fd.get(), &mine) != 0 ||
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        mine.st_ino != named.st_ino || mine.st_dev != named.st_dev) {
        fd.reset();
        errno = EEXIST; // taken away in between: try another name
    }
    return fd;
}

// --- Backups of files saved in place ------------------------------------------------------

// A backup holds a header naming its file, then the file's old bytes:
//   "Tegoplet backup\n" "<device> <inode> <size>\n" <absolute path> NUL <bytes>
constexpr std::string_view kBackupMagic = "Tegoplet backup\n";

struct BackupHeader {
    unsigned long long device = 0, inode = 0;
    long long size = 0;
    std::string target;
    off_t dataAt = 0;
};

std::string backupHeader(const struct stat& st, const std::string& target) {
    std::string h(kBackupMagic);
    h += std::to_string(static_cast<unsigned long long>(st.st_dev)) + ' ' +
         std::to_string(static_cast<unsigned long long>(st.st_ino)) + ' ' +
         std::to_string(static_cast<long long>(st.st_size)) + '\n';
    h += target;
    h += '\0';
    return h;
}

// The header of a complete backup; nothing for one cut short, whose file was never touched.
std::optional<BackupHeader> readBackupHeader(int fd) {
    char buffer[PATH_MAX + 128];
    ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    if (n <= 0)
        return std::nullopt;
    std::string_view head(buffer, static_cast<std::size_t>(n));
    if (head.substr(0, kBackupMagic.size()) != kBackupMagic)
        return std::nullopt;
    head.remove_prefix(kBackupMagic.size());
    std::size_t lineEnd = head.find('\n');
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    BackupHeader h;
    std::string line(head.substr(0, lineEnd));
    if (std::sscanf(line.c_str(), "%llu %llu %lld", &h.device, &h.inode, &h.size) != 3 || h.size < 0)
        return std::nullopt;
    head.remove_prefix(lineEnd + 1);
    std::size_t pathEnd = head.find('\0');
    if (pathEnd == std::string_view::npos || pathEnd == 0 || head.front() != '/')
        return std::nullopt;
    h.target = std::string(head.substr(0, pathEnd));
    h.dataAt = static_cast<off_t>(kBackupMagic.size() + lineEnd + 1 + pathEnd + 1);
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size != h.dataAt + h.size)
        return std::nullopt;
    return h;
}

bool putBack(int backup, const BackupHeader& h, int target) {
    return copyBytes(backup, h.dataAt, target, 0, h.size) && ::ftruncate(target, h.size) == 0 &&
           testing::fdatasyncHook(target) == 0;
}

enum class Settled { Done, Kept };

// Puts a locked backup's bytes back into its file, if that file is still the one it was made
// of; a file since removed or replaced by another makes the backup of no use.
Settled settleBackup(int backup) {
    std::optional<BackupHeader> h = readBackupHeader(backup);
    if (!h)
        return Settled::Done; // cut short: the save had not touched its file yet
    Fd target(::open(h->target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!target)
        return errno == ENOENT ? Settled::Done : Settled::Kept;
    struct stat st;
    if (::fstat(target.get(), &st) != 0)
        return Settled::Kept;
    if (static_cast<unsigned long long>(st.st_dev) != h->device ||
        static_cast<unsigned long long>(st.st_ino) != h->inode)
        return Settled::Done;
    if (lockWhole(target.get(), F_WRLCK) == LockResult::HeldByAnother)
        return Settled::Kept;
    return putBack(backup, *h, target.get()) ? Settled::Done : Settled::Kept;
}

std::string stateFolderPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return joinPath(state, "tegoplet");
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    return joinPath(home, ".local/state/tegoplet");
}

// The old bytes of a file about to be overwritten, in a synced file of their own: beside the
// file where its folder takes one, else in the state folder. A backup beside the file is
// named in the state folder too, so that the next start finds it.
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() = default; // a backup not dropped stays for the next save or start

    bool make(int folder, const std::string& target, int file, const struct stat& st) {
        const std::string tag = uniqueTag();
        name_ = std::string(kTempPrefix) + tag + std::string(kBackupSuffix);
        path_ = joinPath(folderOf(target), name_);
        // Named in the state folder before it exists, so that no kill leaves one unnamed.
        markInStateFolder(tag);
        fd_ = createLocked(folder, name_, O_RDWR, 0600);
        if (fd_) {
            folder_ = folder;
        } else {
            forgetMarker();
            if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ENAMETOOLONG)
                return false;
            const std::string state = stateFolderPath();
            if (state.empty() || !makeFolders(state))
                return false;
            ownFolder_.reset(::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!ownFolder_)
                return false;
            folder_ = ownFolder_.get();
            name_ = std::string(kStateBackupPrefix) + tag;
            fd_ = createLocked(folder_, name_, O_RDWR, 0600);
            if (!fd_)
                return false;
            path_ = joinPath(state, name_);
        }
        const std::string header = backupHeader(st, target);
        bool ok = writeAll(fd_.get(), header) &&
                  copyBytes(file, 0, fd_.get(), static_cast<off_t>(header.size()), st.st_size) &&
                  testing::fdatasyncHook(fd_.get()) == 0 && ::fsync(folder_) == 0;
        if (!ok) {
            drop();
            return false;
        }
        return true;
    }

    bool restoreInto(int file) {
        std::optional<BackupHeader> h = readBackupHeader(fd_.get());
        return h && putBack(fd_.get(), *h, file);
    }

    void drop() {
        ::unlinkat(folder_, name_.c_str(), 0);
        ::fsync(folder_);
        forgetMarker();
        fd_.reset();
    }

private:
    void markInStateFolder(const std::string& tag) {
        const std::string state = stateFolderPath();
        if (state.empty() || !makeFolders(state))
            return;
        const std::string marker = joinPath(state, std::string(kStateBackupPrefix) + tag);
        if (::symlink(path_.c_str(), marker.c_str()) != 0)
            return;
        marker_ = marker;
        Fd stateFd(::open(state.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (stateFd)
            ::fsync(stateFd.get());
    }
    void forgetMarker() {
        if (!marker_.empty())
            ::unlink(marker_.c_str());
        marker_.clear();
    }

    Fd fd_;
    Fd ownFolder_;
    int folder_ = -1;
    std::string name_, path_, marker_;
};

// Whether name in folder is the file fd has open, after a lock was taken on it: a save that
// ended in between has removed or renamed what was opened.
bool stillNamed(int folder, const std::string& name, int fd, struct stat* st) {
    struct stat named;
    return ::fstat(fd, st) == 0 && st->st_nlink > 0 &&
           ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_ino == st->st_ino && named.st_dev == st->st_dev;
}

// Takes the leftovers of killed saves out of folder: a temporary file is removed, a backup
// put back into its file and then removed. Whatever a live save holds is left alone.
void clearLeftovers(int folder) {
    std::vector<std::pair<std::string, Leftover>> found;
    std::vector<std::string> tags;
    {
        Dir dir(Fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        if (!dir)
            return;
        while (const dirent* e = dir.next()) {
            std::string tag;
            Leftover kind = leftoverKind(e->d_name, &tag);
            if (kind != Leftover::None) {
                found.emplace_back(e->d_name, kind);
                tags.push_back(tag);
            }
        }
    }
    const std::string state = stateFolderPath();
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto& [name, kind] = found[i];
        Fd fd(::openat(folder, name.c_str(),
                       O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
        struct stat st;
        if (!fd || lockDescription(fd.get(), F_WRLCK) != LockResult::Taken ||
            !stillNamed(folder, name, fd.get(), &st) || !S_ISREG(st.st_mode))
            continue;
        if (kind == Leftover::Backup && settleBackup(fd.get()) == Settled::Kept)
            continue;
        ::unlinkat(folder, name.c_str(), 0);
        if (kind == Leftover::Backup && !state.empty())
            ::unlink(joinPath(state, std::string(kStateBackupPrefix) + tags[i]).c_str());
    }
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
        if (tryTmpfile && !testing::avoidTmpfile.get()) {
            fd_.reset(::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
            if (fd_) {
                anonymous_ = true;
                // Locked before it ever has a name, as a leftover never is.
                (void)lockDescription(fd_.get(), F_WRLCK);
                return 0;
            }
            // Kernels and file systems without O_TMPFILE say so in one of these ways.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        anonymous_ = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempName();
            fd_ = createLocked(folder_, name, O_WRONLY, mode);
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

// The names of a file's extended attributes (ACLs are among them), NUL-separated; nothing
// when they cannot be listed.
std::optional<std::string> attributeNames(int fd) {
    for (;;) {
        ssize_t n = ::flistxattr(fd, nullptr, 0);
        if (n < 0)
            return errno == ENOTSUP ? std::optional<std::string>(std::string()) : std::nullopt;
        std::string names(static_cast<std::size_t>(n), '\0');
        n = ::flistxattr(fd, names.data(), names.size());
        if (n >= 0) {
            names.resize(static_cast<std::size_t>(n));
            return names;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

std::vector<std::string> splitNames(const std::string& names) {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < names.size();) {
        std::size_t end = names.find('\0', at);
        if (end == std::string::npos)
            end = names.size();
        if (end > at)
            out.emplace_back(names.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Gives the new file exactly the old one's extended attributes; false where one cannot be
// given, so that the caller keeps them by writing in place instead.
bool copyAttributes(int from, int to) {
    std::optional<std::string> fromNames = attributeNames(from);
    std::optional<std::string> toNames = attributeNames(to);
    if (!fromNames || !toNames)
        return false;
    const std::vector<std::string> wanted = splitNames(*fromNames);
    // A new file may have come with some of its own, such as a folder's default ACL; the
    // security ones are the system's to give.
    for (const std::string& name : splitNames(*toNames))
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            name.rfind("security.", 0) != 0 && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const std::string& name : wanted) {
        ssize_t n = ::fgetxattr(from, name.c_str(), nullptr, 0);
        if (n < 0)
            return false;
        std::string value(static_cast<std::size_t>(n), '\0');
        n = ::fgetxattr(from, name.c_str(), value.data(), value.size());
        if (n < 0 || ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0)
            return false;
    }
    return true;
}

enum class Step { Done, InPlace, CannotCreate, WriteFailed, NoProcForLink };

// Writes bytes to a new file in the folder and puts it in place of name, or under name when
// there is no file yet. Until the rename the old file is untouched. InPlace: the new file
// could not be given all the old one has (owner, group, attributes), or the folder takes no
// new file or refuses the rename.
Step replaceThroughTemp(int folder, const std::string& name, int oldFd, const struct stat* old,
                        std::string_view bytes, bool tryTmpfile) {
    TempFile temp(folder);
    // A new file gets what open(O_CREAT, 0666) would give it under the umask.
    if (int err = temp.create(old ? 0600 : 0666, tryTmpfile)) {
        if (err == EACCES || err == EPERM || err == EROFS)
            return old ? Step::InPlace : Step::CannotCreate;
        return Step::CannotCreate;
    }
    if (old) {
        // Owner first: a change of owner clears the set-id bits that fchmod then restores.
        struct stat now;
        if (::fstat(temp.fd(), &now) != 0)
            return Step::WriteFailed;
        if (now.st_uid != old->st_uid || now.st_gid != old->st_gid) {
            if (::fchown(temp.fd(), old->st_uid, old->st_gid) != 0)
                return Step::InPlace;
        }
    }
    if (!writeAll(temp.fd(), bytes) || testing::fdatasyncHook(temp.fd()) != 0)
        return Step::WriteFailed;
    if (old) {
        if (!copyAttributes(oldFd, temp.fd()))
            return Step::InPlace;
        if (::fchmod(temp.fd(), old->st_mode & 07777) != 0)
            return Step::InPlace;
        if (!temp.nameIt())
            return errno == ENOENT && temp.anonymous() ? Step::NoProcForLink : Step::WriteFailed;
        if (!temp.renameOver(name))
            // A sticky folder lets only the owner of a file replace it.
            return errno == EPERM || errno == EACCES ? Step::InPlace : Step::WriteFailed;
    } else {
        if (!temp.link(name)) {
            if (errno == EEXIST || errno == ENAMETOOLONG)
                return Step::CannotCreate;
            return errno == ENOENT && temp.anonymous() ? Step::NoProcForLink : Step::WriteFailed;
        }
        temp.dropName();
    }
    return ::fsync(folder) == 0 ? Step::Done : Step::WriteFailed;
}

bool withinSizeLimit(std::size_t size) {
    struct rlimit limit {};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// For a file that a new one cannot replace with all it has: the old content is overwritten,
// under the lock, once it is safe in a backup. The room is claimed first, so a full disk, a
// size limit or a file system that cannot promise room shows before the file is touched.
void writeInPlace(int folder, const std::string& target, int fd, const struct stat& st,
                  std::string_view bytes) {
    if (!withinSizeLimit(bytes.size()))
        throw streamWriteError();
    Backup backup;
    if (!backup.make(folder, target, fd, st))
        throw streamWriteError();
    if (!bytes.empty() &&
        testing::fallocateHook(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0) {
        backup.drop();
        throw streamWriteError();
    }
    if (!pwriteAll(fd, bytes, 0) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
        testing::fdatasyncHook(fd) != 0) {
        // A backup that cannot be put back now stays for the next save or start.
        if (backup.restoreInto(fd))
            backup.drop();
        throw streamWriteError();
    }
    backup.drop();
}

} // namespace

std::string stateFolder() { return stateFolderPath(); }

namespace {
constexpr std::string_view kKeptPrefix = "unsaved-";
constexpr std::string_view kKeptSuffix = ".htm";
} // namespace

std::string newKeptTextPath() {
    const std::string state = stateFolderPath();
    if (state.empty() || !makeFolders(state))
        return {};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return joinPath(state, std::string(kKeptPrefix) + stamp + "-" + std::to_string(::getpid()) +
                               std::string(kKeptSuffix));
}

std::string keptTextPath() {
    const std::string state = stateFolderPath();
    if (state.empty())
        return {};
    Dir dir(state.c_str());
    std::string newest;
    while (const dirent* e = dir.next()) {
        std::string_view name(e->d_name);
        if (name.size() > kKeptPrefix.size() + kKeptSuffix.size() &&
            name.substr(0, kKeptPrefix.size()) == kKeptPrefix &&
            name.substr(name.size() - kKeptSuffix.size()) == kKeptSuffix && name > newest)
            newest = std::string(name);
    }
    return newest.empty() ? std::string() : joinPath(state, newest);
}

void forgetKeptText(const std::string& path) {
    if (!path.empty())
        ::unlink(path.c_str());
}

void restoreInterruptedSaves() noexcept {
    try {
        const std::string state = stateFolderPath();
        if (state.empty())
            return;
        std::vector<std::string> names;
        {
            Dir dir(state.c_str());
            while (const dirent* e = dir.next()) {
                std::string_view name(e->d_name);
                if (name.substr(0, kStateBackupPrefix.size()) == kStateBackupPrefix &&
                    isTag(name.substr(kStateBackupPrefix.size())))
                    names.emplace_back(name);
            }
        }
        for (const std::string& name : names) {
            const std::string path = joinPath(state, name);
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0)
                continue;
            // A link names a backup beside its file.
            std::string backupPath = path;
            if (S_ISLNK(st.st_mode)) {
                std::vector<char> link(PATH_MAX + 1);
                ssize_t n = ::readlink(path.c_str(), link.data(), link.size() - 1);
                if (n <= 0)
                    continue;
                backupPath.assign(link.data(), static_cast<std::size_t>(n));
            } else if (!S_ISREG(st.st_mode)) {
                continue;
            }
            Fd fd(::open(backupPath.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
            if (!fd) {
                if (errno == ENOENT)
                    ::unlink(path.c_str()); // its backup is gone
                continue;
            }
            if (lockDescription(fd.get(), F_WRLCK) == LockResult::Taken &&
                ::fstat(fd.get(), &st) == 0 && st.st_nlink > 0 && S_ISREG(st.st_mode) &&
                settleBackup(fd.get()) == Settled::Done) {
                ::unlink(backupPath.c_str());
                if (backupPath != path)
                    ::unlink(path.c_str());
            }
        }
    } catch (...) {
        // Nothing to put back with; the backups stay for the next try.
    }
}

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

void saveFile(std::string_view path, std::string_view bytes) {
    const Resolved found = resolve(path);
    if (found.status != Lookup::Found && found.status != Lookup::MissingFile)
        throw cannotCreate(path);
    std::string target = found.native;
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
    }
    Fd folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        throw cannotCreate(path);
    const std::string name = nameOf(target);
    long nameMax = ::fpathconf(folder.get(), _PC_NAME_MAX);
    if (nameMax > 0 && name.size() > static_cast<std::size_t>(nameMax))
        throw cannotCreate(path);
    // What a killed save left behind is settled before this one starts.
    clearLeftovers(folder.get());
    restoreInterruptedSaves();

    Fd old;
    struct stat oldStat {};
    if (found.status == Lookup::Found) {
        // Opened to hold the lock and for a write in place; never truncated here. Read access
        // is for the backup that a write in place needs.
        old.reset(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!old && errno == EACCES)
            old.reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!old || ::fstat(old.get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode))
            throw cannotCreate(path);
        // Held until the new file is in place, so no other instance reads half a save.
        if (lockWhole(old.get(), F_WRLCK) == LockResult::HeldByAnother)
            throw cannotCreate(path);
    }
    const struct stat* oldFile = old ? &oldStat : nullptr;

    // A new file keeps all the old one has only where it is ours and has no other name.
    Step step = Step::InPlace;
    if (!old || ((oldStat.st_uid == ::geteuid() || ::geteuid() == 0) && oldStat.st_nlink == 1)) {
        step = replaceThroughTemp(folder.get(), name, old.get(), oldFile, bytes, true);
        if (step == Step::NoProcForLink)
            step = replaceThroughTemp(folder.get(), name, old.get(), oldFile, bytes, false);
    }
    switch (step) {
    case Step::Done:
        return;
    case Step::InPlace:
        if (!old || (::fcntl(old.get(), F_GETFL) & O_ACCMODE) != O_RDWR)
            throw cannotCreate(path);
        writeInPlace(folder.get(), target, old.get(), oldStat, bytes);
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

void AppendFile::open(std::string_view path) {
    if (fd_)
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
    case Lookup::Unlisted:
        fail(windowsErrorCode(found.error));
    }
    // Checked by the bits as well as by access(), so a read-only file stays so for root.
    if (isReadOnly(found.native))
        fail(kAccessDenied);
    // O_APPEND: whatever happens, bytes only ever go after the last one.
    fd_.reset(
        ::open(found.native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd_)
        fail(windowsErrorCode(errno));
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(kAccessDenied);
    if (lockWhole(fd_.get(), F_WRLCK) == LockResult::HeldByAnother)
        fail(kSharingViolation);
    off_t end = ::lseek(fd_.get(), 0, SEEK_END);
    if (end < 0)
        fail(windowsErrorCode(errno));
    lengthAtOpen_ = end;
    buffered_ = 0;
}

void AppendFile::writeLine(std::string_view text) {
    if (!fd_)
        fail(kFileNotOpen);
    put(text);
    put("\r\n");
}

void AppendFile::close() {
    if (!fd_)
        fail(kFileNotOpen);
    flush();
    // A second descriptor keeps the file, and its lock, so that a failed close can still cut
    // the file back.
    Fd spare(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
    if (testing::closeHook(fd_.release()) != 0) {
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
    if (!writeAll(fd_.get(), pending)) {
        int code = windowsErrorCode(errno);
        // Half a line must not stay behind in a list file.
        (void)::ftruncate(fd_.get(), static_cast<off_t>(lengthAtOpen_));
        fail(code);
    }
}

void AppendFile::fail(int code) {
    fd_.reset();
    buffered_ = 0;
    throw EInOutError(code);
}

} // namespace core::fs
