#include "Exceptions.h"
#include "FileOps.h"
#include "FileOpsTesting.h"
#include "Records.h"
#include "Resolver.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace core::fs {

namespace testing {
constinit Seam<int (*)(int)> fdatasyncHook{::fdatasync};
constinit Seam<int (*)(int, int, off_t, off_t)> fallocateHook{::fallocate};
constinit Seam<bool> avoidTmpfile{false};
} // namespace testing

using namespace detail;

namespace {

constexpr std::string_view kTempPrefix = ".tegoplet-";

// A hidden name that no saved file has; short, so it fits wherever the target's name fits.
std::string tempName() { return std::string(kTempPrefix) + randomTag(); }

// The new content of a save, in a file of the target's folder that has no name yet, or a
// hidden one that its record names first; whatever has not been put in place is gone when
// this goes.
class TempFile {
public:
    TempFile(int folder, std::string folderPath, Journal& journal, Record& record)
        : folder_(folder), folderPath_(std::move(folderPath)), journal_(journal), record_(record) {}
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
                return 0;
            }
            // Kernels and file systems without O_TMPFILE say so in one of these ways.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                return errno;
        }
        anonymous_ = false;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempName();
            // Written down before it exists, so that no kill leaves it unknown.
            record_.file = childPath(folderPath_, name);
            record_.phase = Record::kPlanned;
            record_.fileKnown = false;
            if (!journal_.write(record_))
                return errno;
            fd_ = createLocked(folder_, name, O_WRONLY, mode);
            if (fd_) {
                name_ = std::move(name);
                return recordIdentity() ? 0 : errno;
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

    // A hidden name for an anonymous file, so that it can be renamed over the target; its
    // record names it first.
    bool nameIt() {
        if (!anonymous_)
            return true;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = tempName();
            record_.file = childPath(folderPath_, name);
            if (!recordIdentity())
                return false;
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
    bool recordIdentity() {
        struct stat st;
        if (::fstat(fd_.get(), &st) != 0)
            return false;
        record_.fileKnown = true;
        record_.fileId = identityOf(st);
        record_.phase = Record::kCreated;
        return journal_.write(record_);
    }

    int folder_;
    std::string folderPath_;
    Journal& journal_;
    Record& record_;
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
        if (n < 0 ||
            ::fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(n), 0) != 0)
            return false;
    }
    return true;
}

enum class Step { Done, InPlace, CannotCreate, WriteFailed, NoProcForLink };

// Writes bytes to a new file in the folder and puts it in place of name, or under name when
// there is no file yet. Until the rename the old file is untouched. InPlace: the new file
// could not be given all the old one has (owner, group, attributes), or the folder takes no
// new file or refuses the rename.
Step replaceThroughTemp(const StateFolder& state, int folder, const std::string& folderPath,
                        const std::string& name, int oldFd, const struct stat* old,
                        std::string_view bytes, bool tryTmpfile) {
    Journal journal(state, "save");
    Record record;
    record.kind = Record::Kind::Temp;
    record.target = childPath(folderPath, name);
    if (old) {
        record.targetExisted = true;
        record.targetId = identityOf(*old);
    }
    TempFile temp(folder, folderPath, journal, record);
    // A new file gets what open(O_CREAT, 0666) would give it under the umask.
    if (int err = temp.create(old ? 0600 : 0666, tryTmpfile)) {
        if (err == EACCES || err == EPERM || err == EROFS)
            return old ? Step::InPlace : Step::CannotCreate;
        return err == ENOSPC || err == EDQUOT || err == EIO ? Step::WriteFailed
                                                            : Step::CannotCreate;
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

// The old bytes of a file about to be overwritten, in a synced file of the state folder,
// where no one else can reach them; removed when this goes, unless kept.
class Backup {
public:
    explicit Backup(const StateFolder& state) : state_(state) {}
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() {
        if (fd_ && !kept_) {
            ::unlinkat(state_.fd(), name_.c_str(), 0);
            ::fsync(state_.fd());
        }
    }

    bool make(const std::string& name, int file, off_t size) {
        name_ = name;
        fd_ = createLocked(state_.fd(), name_, O_RDWR, 0600);
        return fd_ && copyBytes(file, 0, fd_.get(), 0, size) &&
               testing::fdatasyncHook(fd_.get()) == 0 && ::fsync(state_.fd()) == 0;
    }
    int fd() const { return fd_.get(); }
    void keep() { kept_ = true; }

private:
    const StateFolder& state_;
    std::string name_;
    Fd fd_;
    bool kept_ = false;
};

// For a file that a new one cannot replace with all it has: the old content is overwritten,
// under the lock, once it is safe in a backup and the record says what the write is about to
// do, so that a kill at any moment is settled to the old bytes or the new ones. Room is
// claimed first where the file system can, so that a full disk mostly shows before the file
// is touched; where it cannot, a write that fails puts the old bytes back.
void writeInPlace(const StateFolder& state, const std::string& target, int fd,
                  const struct stat& st, std::string_view bytes) {
    if (!withinSizeLimit(bytes.size()))
        throw streamWriteError();
    Journal journal(state, "save");
    Record record;
    record.kind = Record::Kind::InPlace;
    record.phase = Record::kMakingBackup;
    record.target = target;
    record.targetExisted = true;
    record.targetId = identityOf(st);
    record.file = "backup-" + randomTag();
    record.oldSize = st.st_size;
    record.newSize = static_cast<long long>(bytes.size());
    if (!journal.write(record))
        throw streamWriteError();
    Backup backup(state);
    struct stat made;
    if (!backup.make(record.file, fd, st.st_size) || ::fstat(backup.fd(), &made) != 0)
        throw streamWriteError();

    record.phase = Record::kWriting;
    record.fileKnown = true;
    record.fileId = identityOf(made);
    record.pages.reserve(bytes.size() / kPageSize + 1);
    for (std::size_t at = 0; at < bytes.size(); at += kPageSize)
        record.pages.push_back(pageHash(bytes.substr(at, kPageSize)));
    if (!journal.write(record))
        throw streamWriteError();

    if (!bytes.empty() &&
        testing::fallocateHook(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        throw streamWriteError(); // the file is untouched
    if (!pwriteAll(fd, bytes, 0) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
        testing::fdatasyncHook(fd) != 0) {
        if (!putBack(backup.fd(), fd, st.st_size)) {
            // Neither is gone: the next save or start puts the old bytes back.
            backup.keep();
            journal.keep();
        }
        throw streamWriteError();
    }
}

} // namespace

void saveFile(std::string_view path, std::string_view bytes) {
    const Resolved found = resolve(path);
    if (found.status != Lookup::Found && found.status != Lookup::MissingFile)
        throw cannotCreate(path);
    // A link is followed: the file it names is replaced, and the link stays.
    const std::optional<std::string> real = followLinks(found.native);
    if (!real)
        throw cannotCreate(path);
    const std::string& target = *real;
    const std::string name = nameOf(target);
    Fd folder = openFolderOf(target);
    if (!folder)
        throw cannotCreate(path);
    long nameMax = ::fpathconf(folder.get(), _PC_NAME_MAX);
    if (nameMax > 0 && name.size() > static_cast<std::size_t>(nameMax))
        throw cannotCreate(path);
    const bool exists = found.status == Lookup::Found;
    struct stat st;
    if (exists && (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                   !S_ISREG(st.st_mode) || isReadOnly(target)))
        throw cannotCreate(path);

    const StateFolder state = StateFolder::open(true);
    if (!state.ready())
        state.fail();
    // What killed saves and appends left is settled before this one starts.
    settleRecords(state, false, nullptr);

    Fd old;
    struct stat oldStat {};
    if (exists) {
        // Opened to hold the lock and for a write in place; never truncated here. Read access
        // is for the backup that a write in place needs.
        constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
        old.reset(::openat(folder.get(), name.c_str(), O_RDWR | kFlags));
        if (!old && errno == EACCES)
            old.reset(::openat(folder.get(), name.c_str(), O_WRONLY | kFlags));
        if (!old || ::fstat(old.get(), &oldStat) != 0 || !S_ISREG(oldStat.st_mode))
            throw cannotCreate(path);
        // Held until the new file is in place, so no other instance reads half a save.
        if (lockWhole(old.get(), F_WRLCK) == LockResult::HeldByAnother)
            throw cannotCreate(path);
    }
    const struct stat* oldFile = old ? &oldStat : nullptr;
    const std::string folderPath = folderOf(target);

    // A new file keeps all the old one has only where it is ours and has no other name.
    Step step = Step::InPlace;
    if (!old || ((oldStat.st_uid == ::geteuid() || ::geteuid() == 0) && oldStat.st_nlink == 1)) {
        step = replaceThroughTemp(state, folder.get(), folderPath, name, old.get(), oldFile, bytes,
                                  true);
        if (step == Step::NoProcForLink)
            step = replaceThroughTemp(state, folder.get(), folderPath, name, old.get(), oldFile,
                                      bytes, false);
    }
    switch (step) {
    case Step::Done:
        return;
    case Step::InPlace:
        if (!old || (::fcntl(old.get(), F_GETFL) & O_ACCMODE) != O_RDWR)
            throw cannotCreate(path);
        writeInPlace(state, target, old.get(), oldStat, bytes);
        return;
    case Step::CannotCreate:
        throw cannotCreate(path);
    case Step::WriteFailed:
    case Step::NoProcForLink:
        throw streamWriteError();
    }
}

} // namespace core::fs
