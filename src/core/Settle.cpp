#include "FileOps.h"
#include "FileOpsTesting.h"
#include "Records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// What a killed save or append left is settled by its record alone: only a file the record
// names is touched, and only when it is still the very file the run made (owner, kind, mode,
// device and inode) or, for the file saved or appended to, still in a state that the killed
// run could have left it in.
namespace core::fs::detail {

namespace {

enum class Settled { Done, Kept };

// The most a record can hold: the piece digests of a very large file, or a very long entry.
constexpr off_t kLongestRecord = off_t{1} << 30;

bool readAll(int fd, std::string* out, off_t size) {
    out->resize(static_cast<std::size_t>(size));
    return preadAll(fd, out->data(), out->size(), 0);
}

// A file that one of our runs made, as the record knows it: a regular file of the user's,
// and the same inode, or, where its identity was never written down, one still empty.
bool madeByUs(const struct stat& st, const Record& r, mode_t mode) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if (r.fileKnown)
        return sameFile(r.fileId, st) && (mode == 0 || (st.st_mode & 07777) == mode);
    return st.st_nlink == 1 && st.st_size == 0;
}

Settled settleTemp(const Record& r) {
    if (r.file.empty() || r.file.front() != '/')
        return Settled::Done;
    Fd folder = openFolderOf(r.file);
    if (!folder)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Settled::Done
                                                                     : Settled::Kept;
    const std::string name = nameOf(r.file);
    struct stat st;
    if (::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Settled::Done : Settled::Kept;
    // Whatever else has that name now is not ours to remove.
    if (madeByUs(st, r, 0) && ::unlinkat(folder.get(), name.c_str(), 0) == 0)
        ::fsync(folder.get());
    return Settled::Done;
}

// How a file written in place stands against what the killed write could have left: every
// piece of it holds the old bytes or the new ones, and its length is the old, the new or,
// while a longer file was being written, one of the pieces' ends in between.
enum class Stands { Old, New, Mixed, Changed };

Stands compare(int target, int backup, const Record& r) {
    struct stat st;
    if (::fstat(target, &st) != 0)
        return Stands::Changed;
    const long long length = st.st_size, oldSize = r.oldSize, newSize = r.newSize;
    const long long page = static_cast<long long>(kPageSize);
    const bool lengthFits =
        length == oldSize || length == newSize ||
        (newSize > oldSize && length > oldSize && length < newSize && length % page == 0);
    if (!lengthFits || r.pages.size() != static_cast<std::size_t>((newSize + page - 1) / page))
        return Stands::Changed;
    bool allOld = length == oldSize, allNew = length == newSize;
    std::string here(kPageSize, '\0'), old(kPageSize, '\0');
    for (long long at = 0; at < length; at += page) {
        const std::size_t len = static_cast<std::size_t>(std::min(page, length - at));
        if (!preadAll(target, here.data(), len, at))
            return Stands::Changed;
        const std::size_t oldLen = static_cast<std::size_t>(std::clamp(oldSize - at, 0LL, page));
        const std::size_t newLen = static_cast<std::size_t>(std::clamp(newSize - at, 0LL, page));
        bool oldRead = false;
        auto oldBytes = [&](std::size_t from, std::size_t to) {
            if (!oldRead) {
                oldRead = true;
                if (!preadAll(backup, old.data(), oldLen, at))
                    return std::string_view();
            }
            return std::string_view(old).substr(from, to - from);
        };
        const std::string_view piece(here.data(), len);
        // A piece written holds the new bytes, and past them, where the file was longer, the
        // old ones: a write of fewer bytes leaves the rest of its last piece as it was.
        bool isNew =
            newLen > 0 && len >= newLen &&
            pageHash(piece.substr(0, newLen)) == r.pages[static_cast<std::size_t>(at / page)];
        if (isNew && len > newLen)
            isNew = len <= oldLen && piece.substr(newLen) == oldBytes(newLen, len);
        const bool isOld = !isNew && len <= oldLen && piece == oldBytes(0, len);
        if (!isNew && !isOld)
            return Stands::Changed;
        allNew = allNew && isNew;
        allOld = allOld && isOld;
    }
    if (allNew)
        return Stands::New;
    return allOld ? Stands::Old : Stands::Mixed;
}

// "page.htm" -> "page (прежний).htm", then "page (прежний 2).htm" and on.
std::string keptName(const std::string& name, int n) {
    std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    std::string mark = n == 1 ? " (прежний)" : " (прежний " + std::to_string(n) + ")";
    return name.substr(0, dot) + mark + name.substr(dot);
}

// The old bytes of a file that changed after its save was killed, under a name the user
// sees: beside the file where its folder takes one, else in the state folder. Never over
// anything; the path they went to, or nothing.
std::string keepBeside(const StateFolder& state, const Record& r, int backup) {
    const std::string name = nameOf(r.target);
    if (Fd folder = openFolderOf(r.target)) {
        for (int n = 1; n <= 20; ++n) {
            const std::string kept = keptName(name, n);
            Fd out(::openat(folder.get(), kept.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!out) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            if (copyBytes(backup, 0, out.get(), 0, r.oldSize) &&
                testing::fdatasyncHook(out.get()) == 0 && ::fsync(folder.get()) == 0)
                return childPath(folderOf(r.target), kept);
            ::unlinkat(folder.get(), kept.c_str(), 0);
            break;
        }
    }
    for (int n = 1; n <= 20; ++n) {
        const std::string kept = keptName(name, n);
        if (::renameat2(state.fd(), r.file.c_str(), state.fd(), kept.c_str(), RENAME_NOREPLACE) ==
            0) {
            ::fsync(state.fd());
            return childPath(state.path(), kept);
        }
        if (errno != EEXIST)
            break;
    }
    return {};
}

std::string changedNotice(const std::string& target, bool gone, const std::string& kept) {
    return "Сохранение в файл " + target + " было прервано, а потом файл " +
           (gone ? "удалили или заменили другим" : "изменила другая программа") +
           ". Файл оставлен как есть; текст, который был в нём до прерванного сохранения, "
           "записан в " +
           kept;
}

Settled settleInPlace(const StateFolder& state, const Record& r, bool atStart,
                      std::vector<std::string>* notices) {
    Fd backup(::openat(state.fd(), r.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat bst;
    const bool haveBackup = backup && ::fstat(backup.get(), &bst) == 0 && S_ISREG(bst.st_mode) &&
                            bst.st_uid == ::geteuid() && bst.st_nlink == 1 &&
                            (bst.st_mode & 07777) == 0600 &&
                            (!r.fileKnown || sameFile(r.fileId, bst));
    auto dropBackup = [&] {
        if (haveBackup)
            ::unlinkat(state.fd(), r.file.c_str(), 0);
        return Settled::Done;
    };
    // Killed before the file was touched, or after the save had dropped its backup.
    if (r.phase != Record::kWriting || !haveBackup || bst.st_size != r.oldSize)
        return dropBackup();

    bool gone = false;
    Fd target(::open(r.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat tst;
    if (!target) {
        if (errno != ENOENT && errno != ELOOP)
            return Settled::Kept; // cannot tell now
        gone = true;
    } else if (::fstat(target.get(), &tst) != 0 || !S_ISREG(tst.st_mode) ||
               !sameFile(r.targetId, tst)) {
        gone = true;
    } else if (lockWhole(target.get(), F_WRLCK) == LockResult::HeldByAnother) {
        return Settled::Kept;
    }
    if (!gone) {
        switch (compare(target.get(), backup.get(), r)) {
        case Stands::Old:
        case Stands::New:
            return dropBackup();
        case Stands::Mixed:
            return putBack(backup.get(), target.get(), r.oldSize) ? dropBackup() : Settled::Kept;
        case Stands::Changed:
            break;
        }
    }
    // Changed since by someone else: nothing is overwritten, and the user is told.
    if (!atStart)
        return Settled::Kept;
    const std::string kept = keepBeside(state, r, backup.get());
    if (kept.empty())
        return Settled::Kept;
    if (notices)
        notices->push_back(changedNotice(r.target, gone, kept));
    if (kept.rfind(state.path() + "/", 0) != 0)
        return dropBackup();
    return Settled::Done;
}

Settled settleAppend(const Record& r) {
    Fd target(::open(r.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!target)
        return errno == ENOENT || errno == ELOOP ? Settled::Done : Settled::Kept;
    struct stat st;
    if (::fstat(target.get(), &st) != 0 || !S_ISREG(st.st_mode) || !sameFile(r.targetId, st))
        return Settled::Done; // another file now: not ours to cut
    if (lockWhole(target.get(), F_WRLCK) == LockResult::HeldByAnother)
        return Settled::Kept;
    const long long size = st.st_size;
    const auto entry = static_cast<long long>(r.entry.size());
    if (size <= r.length || size - r.length >= entry)
        return Settled::Done; // nothing added, the whole entry, or more than it: leave it
    std::string added(static_cast<std::size_t>(size - r.length), '\0');
    if (!preadAll(target.get(), added.data(), added.size(), r.length))
        return Settled::Kept;
    // Cut back only what is part of this entry; bytes of another program stay.
    if (r.entry.compare(0, added.size(), added) != 0)
        return Settled::Done;
    return ::ftruncate(target.get(), r.length) == 0 && testing::fdatasyncHook(target.get()) == 0
               ? Settled::Done
               : Settled::Kept;
}

} // namespace

bool putBack(int backup, int target, long long size) {
    return copyBytes(backup, 0, target, 0, size) && ::ftruncate(target, size) == 0 &&
           testing::fdatasyncHook(target) == 0;
}

void settleRecords(const StateFolder& state, bool atStart, std::vector<std::string>* notices) {
    if (!state.ready())
        return;
    std::vector<std::string> records, drafts;
    {
        Dir dir(Fd(::openat(state.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        while (const dirent* e = dir.next()) {
            if (isRecordName(e->d_name))
                records.emplace_back(e->d_name);
            else if (isRecordDraft(e->d_name))
                drafts.emplace_back(e->d_name);
        }
    }
    std::sort(records.begin(), records.end());
    for (const std::string& name : records) {
        Fd fd(::openat(state.fd(), name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        // A live run holds its record; a file system without locks cannot say, so nothing
        // on it is settled.
        if (!fd || lockDescription(fd.get(), F_WRLCK) != LockResult::Taken ||
            !stillNamed(state.fd(), name, fd.get(), &st) || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_size > kLongestRecord)
            continue;
        std::string bytes;
        if (!readAll(fd.get(), &bytes, st.st_size))
            continue;
        Settled settled = Settled::Done;
        if (std::optional<Record> r = parse(bytes)) {
            switch (r->kind) {
            case Record::Kind::Temp:
                settled = settleTemp(*r);
                break;
            case Record::Kind::InPlace:
                settled = settleInPlace(state, *r, atStart, notices);
                break;
            case Record::Kind::Append:
                settled = settleAppend(*r);
                break;
            }
        }
        // One that cannot be read names nothing that could be trusted: it just goes.
        if (settled == Settled::Done) {
            ::unlinkat(state.fd(), name.c_str(), 0);
            ::fsync(state.fd());
        }
    }
    // A record being written when its run was killed; the one it would have replaced stands.
    for (const std::string& name : drafts) {
        Fd fd(::openat(state.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (fd && lockDescription(fd.get(), F_RDLCK) == LockResult::Taken &&
            stillNamed(state.fd(), name, fd.get(), &st))
            ::unlinkat(state.fd(), name.c_str(), 0);
    }
}

} // namespace core::fs::detail

namespace core::fs {

std::vector<std::string> restoreInterruptedSaves() noexcept {
    std::vector<std::string> notices;
    try {
        const detail::StateFolder state = detail::StateFolder::open(false);
        if (state.status() == detail::StateFolder::Status::Unsafe)
            notices.push_back(
                "Папка " + state.path() +
                " — не ваша закрытая папка: это ссылка, не папка, она принадлежит другому "
                "пользователю или открыта для других. Программа не доверяет тому, что в ней "
                "лежит, и не сможет сохранять файлы, пока папка не станет вашей с правами 700 "
                "(chmod 700) или пока вы её не удалите");
        detail::settleRecords(state, true, &notices);
    } catch (...) {
        // Nothing to settle with now; the records stay for the next try.
    }
    return notices;
}

} // namespace core::fs
