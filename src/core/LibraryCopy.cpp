#include "LibraryCopy.h"

#include "Folders.h"
#include "Manifest.h"
#include "Posix.h"
#include "Sha256.h"
#include "TreeOps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::librarycopy {

namespace {

namespace mf = core::manifest;
using namespace core::treeops;
using core::fs::childPath;

constexpr const char* kCopy = "tegoplet";
// Where the old copy waits while the new one is renamed into place.
constexpr const char* kPrevious = ".tegoplet.previous";
constexpr const char* kManifest = ".tegoplet-manifest";
// What the new copy still takes from the old one once it is in place (see finishMoves).
constexpr const char* kMoves = ".tegoplet-moves";
// Staging folders are made by mkdtemp from this, as the shell launcher made them.
constexpr std::string_view kStagingPrefix = ".tegoplet.";
// The list files, which the add-tag window (or the user) appends to.
const std::set<std::string, std::less<>> kLists = {"Теги.txt", "Тег.txt",    "CSS.txt",
                                                   "Sv.txt",   "Filter.txt", "Event.txt"};
// Left out of the walks of a copy: the copy's own content is all but these.
const std::set<std::string> kLaunchersOwn = {kManifest, kMoves};

using Notes = std::vector<std::string>;

mode_t currentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

mf::Manifest manifestOf(const std::vector<Node>& nodes) {
    mf::Manifest out;
    for (const Node& n : nodes)
        if (n.kind == Kind::File && n.error == 0)
            out.emplace(n.path, mf::Entry{n.hash, static_cast<std::uint64_t>(n.st.st_size)});
    return out;
}

bool isStagingName(std::string_view name) {
    if (name.size() != kStagingPrefix.size() + 6 ||
        name.substr(0, kStagingPrefix.size()) != kStagingPrefix)
        return false;
    return std::all_of(name.begin() + kStagingPrefix.size(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A staging folder beside the copy, removed unless it was renamed into place.
class Staging {
public:
    Staging(int data, const std::string& dataPath) : data_(data) {
        std::string pattern = childPath(dataPath, std::string(kStagingPrefix) + "XXXXXX");
        if (!::mkdtemp(pattern.data()))
            fail(pattern, errno);
        name_ = pattern.substr(pattern.size() - kStagingPrefix.size() - 6);
        path_ = pattern;
        fd_ = openFolder(data, name_.c_str());
        if (!fd_)
            fail(path_, errno);
        struct stat st;
        ::fstat(fd_.get(), &st);
        device_ = st.st_dev;
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() {
        fd_.reset();
        if (!name_.empty())
            removeOurs(data_, name_.c_str(), device_);
    }

    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    void release() { name_.clear(); }

private:
    int data_;
    Fd fd_;
    std::string name_;
    std::string path_;
    dev_t device_ = 0;
};

// Copies the installed tree into the staging folder and keeps a manifest of what it copied,
// each file hashed as it was read, so that the manifest tells what the copy holds. A file of
// the installed library that cannot be read is left out and named.
struct InstalledCopy {
    mode_t umask;
    std::string installedPath;
    mf::Manifest manifest;
    std::map<std::string, mode_t> folderModes;
    Notes* notes;

    void copy(int from, int into, const std::string& prefix, int depth) {
        std::optional<std::vector<std::string>> names = namesIn(from);
        if (!names)
            fail(childPath(installedPath, prefix), errno);
        for (const std::string& name : *names) {
            std::string path = childPath(prefix, name);
            struct stat st;
            if ((prefix.empty() && kLaunchersOwn.count(name)) ||
                ::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode) && depth < kDepth) {
                Fd sub = openFolder(from, name.c_str());
                if (!sub) {
                    notes->push_back("the installed " + mf::escape(childPath(installedPath, path)) +
                                     " could not be read (" + reason(errno) + ")");
                    continue;
                }
                if (::mkdirat(into, name.c_str(), 0700) != 0)
                    fail(path, errno);
                Fd made = openFolder(into, name.c_str());
                if (!made)
                    fail(path, errno);
                folderModes[path] = st.st_mode & 07777 & ~umask;
                copy(sub.get(), made.get(), path, depth + 1);
            } else if (S_ISREG(st.st_mode)) {
                Fd in = openRegular(from, name.c_str());
                if (!in) {
                    notes->push_back("the installed " + mf::escape(childPath(installedPath, path)) +
                                     " could not be read (" + reason(errno) + ")");
                    continue;
                }
                Fd out(::openat(into, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (!out)
                    fail(path, errno);
                Sha256 sha;
                if (int error = copyBytes(in.get(), out.get(), path, &sha)) {
                    ::unlinkat(into, name.c_str(), 0);
                    notes->push_back("the installed " + mf::escape(childPath(installedPath, path)) +
                                     " could not be read (" + reason(error) + ")");
                    continue;
                }
                struct stat written;
                if (::fchmod(out.get(), st.st_mode & 07777 & ~umask) != 0 ||
                    ::fstat(out.get(), &written) != 0)
                    fail(path, errno);
                manifest.emplace(path,
                                 mf::Entry{sha.hex(), static_cast<std::uint64_t>(written.st_size)});
            } else if (S_ISLNK(st.st_mode)) {
                std::optional<std::string> target = linkTarget(from, name.c_str());
                if (target && ::symlinkat(target->c_str(), into, name.c_str()) != 0)
                    fail(path, errno);
            }
        }
    }
};

// Sets the folders' modes once nothing more goes into them, deepest first, so that a folder
// that is to be read-only is filled before.
void applyFolderModes(int folder, const std::string& prefix,
                      const std::map<std::string, mode_t>& modes) {
    std::optional<std::vector<std::string>> names = namesIn(folder);
    if (!names)
        fail(prefix, errno);
    for (const std::string& name : *names) {
        std::string path = childPath(prefix, name);
        auto mode = modes.find(path);
        if (mode == modes.end())
            continue; // not a folder, or one walked no further
        Fd sub = openFolder(folder, name.c_str());
        if (!sub)
            fail(path, errno);
        applyFolderModes(sub.get(), path, modes);
        if (::fchmod(sub.get(), mode->second) != 0)
            fail(path, errno);
    }
}

// What the installed library holds now, read without copying, to tell whether the copy is
// up to date.
mf::Manifest installedManifest(int installed) {
    std::vector<Node> nodes;
    walk(installed, "", kLaunchersOwn, nodes);
    return manifestOf(nodes);
}

// What was installed in a copy made before copies had a manifest. The first copy wrote every
// file within moments, and the user can change nothing before the program has been up for its
// five-second splash: files written within five seconds of the oldest are taken as installed
// and unchanged. A list file written later is the installed list plus what the add-tag window
// appended, which begins with the first empty entry (installed lists have none).
mf::Manifest legacyManifest(int copy, const std::vector<Node>& user) {
    mf::Manifest out;
    std::optional<time_t> oldest;
    for (const Node& n : user)
        if (n.kind == Kind::File && (!oldest || n.st.st_mtim.tv_sec < *oldest))
            oldest = n.st.st_mtim.tv_sec;
    if (!oldest)
        return out;
    time_t limit = *oldest + 5;
    for (const Node& n : user) {
        if (n.kind != Kind::File || n.error != 0)
            continue;
        const timespec& t = n.st.st_mtim;
        if (t.tv_sec < limit || (t.tv_sec == limit && t.tv_nsec == 0))
            out.emplace(n.path, mf::Entry{n.hash, static_cast<std::uint64_t>(n.st.st_size)});
    }
    for (const std::string& list : kLists) {
        bool present = std::any_of(user.begin(), user.end(), [&](const Node& n) {
            return n.kind == Kind::File && n.path == list;
        });
        if (!present || out.count(list))
            continue;
        std::optional<std::string> bytes = contentOf(copy, list.c_str());
        if (!bytes)
            continue;
        std::size_t gap = bytes->find("\r\n\r\n");
        if (gap == std::string::npos || gap + 4 >= bytes->size())
            continue;
        Sha256 sha;
        sha.update(bytes->data(), gap + 2);
        out.emplace(list, mf::Entry{sha.hex(), gap + 2});
    }
    return out;
}

// What the upgrade does with each path of the user's copy and of the staged package.
struct Plan {
    std::set<std::string> remove;               // the user removed it: the staged file goes
    std::set<std::string> beside;               // the staged file goes to NAME.new
    std::map<std::string, std::uint64_t> merge; // new list, then the user's bytes from there
    std::set<std::string> keep;                 // the user's file goes into the new copy
    std::set<std::string> take;                 // the package's file, with the user's mode
    std::set<std::string> dropped;              // an earlier NAME.new that a fresh one replaces
};

Plan planOf(int copy, const mf::Manifest& old, const mf::Manifest& fresh,
            const std::vector<Node>& user, Notes& notes, const std::string& copyPath) {
    Plan plan;
    std::map<std::string, const Node*> byPath;
    for (const Node& n : user)
        byPath.emplace(n.path, &n);
    for (const Node& n : user) {
        const std::string& p = n.path;
        auto o = old.find(p);
        auto f = fresh.find(p);
        bool inOld = o != old.end(), inFresh = f != fresh.end();
        if (n.kind != Kind::File) {
            // A file the user replaced by a folder or a link: it counts as changed.
            if (inFresh) {
                if (inOld && o->second == f->second)
                    plan.remove.insert(p);
                else
                    plan.beside.insert(p);
            }
            continue;
        }
        bool read = n.error == 0;
        auto size = static_cast<std::uint64_t>(n.st.st_size);
        if (read && ((inOld && n.hash == o->second.hash && size == o->second.size) ||
                     (inFresh && n.hash == f->second.hash))) {
            if (inFresh)
                plan.take.insert(p);
            continue;
        }
        if (read && kLists.count(p) && inOld && inFresh && size > o->second.size) {
            Hashed start = hashOf(copy, p, o->second.size);
            if (start.error == 0 && start.hash == o->second.hash && start.size == o->second.size) {
                plan.merge.emplace(p, o->second.size);
                continue;
            }
        }
        if (inFresh && (!inOld || f->second.hash != o->second.hash))
            plan.beside.insert(p);
        plan.keep.insert(p);
    }
    for (const auto& [p, entry] : old)
        if (!byPath.count(p) && fresh.count(p))
            plan.remove.insert(p);
    // A NAME.new left by an earlier upgrade gives way to a fresh one; a folder or a link of
    // the user's by that name stays, and the new version is not put beside.
    for (auto p = plan.beside.begin(); p != plan.beside.end();) {
        auto there = byPath.find(*p + ".new");
        if (there != byPath.end() && there->second->kind != Kind::File) {
            notes.push_back("the new version of " + mf::escape(childPath(copyPath, *p)) +
                            " was not put beside it: " +
                            mf::escape(childPath(copyPath, *p + ".new")) + " is in the way");
            plan.remove.insert(*p);
            p = plan.beside.erase(p);
            continue;
        }
        if (there != byPath.end()) {
            plan.keep.erase(there->first);
            plan.take.erase(there->first);
            plan.merge.erase(there->first);
            plan.dropped.insert(there->first);
        }
        ++p;
    }
    return plan;
}

// Builds the user's part of the new copy: walks the user's copy beside the staging folder,
// placing the user's files, folders and links. A file kept is linked into the new copy, so
// that it keeps its content, mode, owner and times exactly; where no link can be made it is
// copied with its mode and times. What can be neither is listed to be moved in as it is, once
// the new copy is in place.
struct UserPart {
    const Plan& plan;
    std::string copyPath;
    std::map<std::string, mode_t>& folderModes;
    std::vector<std::string> moves;
    Notes& notes;

    void cannotCopy(const std::string& p, int error) {
        moves.push_back(p);
        notes.push_back(mf::escape(childPath(copyPath, p)) + " could not be copied (" +
                        reason(error) + "): it is moved into the new copy instead");
    }

    // Where the staged copy holds something else at name, the user's entry wins: a file or a
    // link of the package's goes, and so does a folder of the package's, which is said.
    void clear(int staged, const std::string& name, const std::string& p) {
        struct stat st;
        if (::fstatat(staged, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(staged, name.c_str(), 0) != 0)
                fail(p, errno);
            return;
        }
        if (!removeOurs(staged, name.c_str(), st.st_dev))
            fail(p, errno);
        folderModes.erase(p);
        notes.push_back("the new folder " + mf::escape(childPath(copyPath, p)) +
                        " was left out: yours of that name is not a folder");
    }

    // A link where the file system takes one; else 1 where a copy is to be made.
    bool link(int user, int staged, const std::string& name, const std::string& p) {
        if (::linkat(user, name.c_str(), staged, name.c_str(), 0) == 0)
            return true;
        int e = errno;
        if (e == EPERM || e == EMLINK || e == EXDEV || e == EOPNOTSUPP || e == ENOSYS ||
            e == EACCES || e == ENOENT)
            return false;
        fail(childPath(copyPath, p), e);
    }

    void placeFile(int user, int staged, const std::string& name, const Node& n) {
        clear(staged, name, n.path);
        if (link(user, staged, name, n.path))
            return;
        Fd in = openRegular(user, name.c_str());
        if (!in) {
            cannotCopy(n.path, errno);
            return;
        }
        Fd out(::openat(staged, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600));
        if (!out)
            fail(n.path, errno);
        if (int error = copyBytes(in.get(), out.get(), n.path)) {
            out.reset();
            ::unlinkat(staged, name.c_str(), 0);
            cannotCopy(n.path, error);
            return;
        }
        timespec times[2] = {n.st.st_atim, n.st.st_mtim};
        if (::geteuid() == 0)
            (void)::fchown(out.get(), n.st.st_uid, n.st.st_gid);
        if (::fchmod(out.get(), n.st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
            fail(n.path, errno);
    }

    void merge(int user, int staged, const std::string& name, const Node& n, std::uint64_t from) {
        Fd out(::openat(staged, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (!out || ::fstat(out.get(), &st) != 0)
            fail(n.path, errno);
        Fd in = openRegular(user, name.c_str());
        int error = in ? 0 : errno;
        if (in && ::lseek(in.get(), static_cast<off_t>(from), SEEK_SET) < 0)
            error = errno;
        if (!error)
            error = copyBytes(in.get(), out.get(), n.path);
        if (error) {
            // The list cannot be read after all: the user's stays and the new one goes beside.
            if (::ftruncate(out.get(), st.st_size) != 0)
                fail(n.path, errno);
            out.reset();
            if (::renameat(staged, name.c_str(), staged, (name + ".new").c_str()) != 0)
                fail(n.path, errno);
            placeFile(user, staged, name, n);
            return;
        }
        if (::fchmod(out.get(), n.st.st_mode & 07777) != 0)
            fail(n.path, errno);
    }

    void place(int user, int staged, const std::string& prefix, int depth,
               const std::map<std::string, const Node*>& nodes) {
        std::optional<std::vector<std::string>> names = namesIn(user);
        if (!names)
            fail(childPath(copyPath, prefix), errno);
        for (const std::string& name : *names) {
            std::string p = childPath(prefix, name);
            auto found = nodes.find(p);
            if (found == nodes.end())
                continue; // the launcher's own, or new since the walk
            const Node& n = *found->second;
            switch (n.kind) {
            case Kind::Folder: {
                if (n.error != 0) {
                    cannotCopy(p, n.error);
                    break;
                }
                Fd from = openFolder(user, name.c_str());
                if (!from) {
                    cannotCopy(p, errno);
                    break;
                }
                // The package's folder of that name takes the user's content; a file or a link
                // of the package's there gave way already (see planOf).
                struct stat st;
                bool folder = ::fstatat(staged, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISDIR(st.st_mode);
                if (!folder) {
                    clear(staged, name, p);
                    if (::mkdirat(staged, name.c_str(), 0700) != 0)
                        fail(p, errno);
                }
                Fd to = openFolder(staged, name.c_str());
                if (!to)
                    fail(p, errno);
                folderModes[p] = n.st.st_mode & 07777;
                place(from.get(), to.get(), p, depth + 1, nodes);
                break;
            }
            case Kind::File:
                if (plan.take.count(p)) {
                    struct stat st;
                    if (::fstatat(staged, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(st.st_mode) &&
                        ::fchmodat(staged, name.c_str(), n.st.st_mode & 07777, 0) != 0)
                        fail(p, errno);
                } else if (auto m = plan.merge.find(p); m != plan.merge.end()) {
                    merge(user, staged, name, n, m->second);
                } else if (plan.keep.count(p)) {
                    placeFile(user, staged, name, n);
                }
                break;
            case Kind::Link: {
                std::optional<std::string> there = linkTarget(staged, name.c_str());
                if (n.error == 0 && there && *there == n.target)
                    break;
                clear(staged, name, p);
                if (n.error != 0) {
                    cannotCopy(p, n.error);
                } else if (::symlinkat(n.target.c_str(), staged, name.c_str()) != 0) {
                    fail(p, errno);
                } else if (::geteuid() == 0) {
                    (void)::fchownat(staged, name.c_str(), n.st.st_uid, n.st.st_gid,
                                     AT_SYMLINK_NOFOLLOW);
                }
                break;
            }
            case Kind::Other:
                clear(staged, name, p);
                if (!link(user, staged, name, p)) {
                    if (!S_ISFIFO(n.st.st_mode) ||
                        ::mkfifoat(staged, name.c_str(), n.st.st_mode & 07777) != 0)
                        cannotCopy(p, errno);
                }
                break;
            }
        }
    }
};

// Renames name in from to name in to, through folders the user made read-only too: those
// are opened for the move and closed again (the old copy's is going anyway).
bool moveBetween(int from, const std::string& fromName, int to, const std::string& toName) {
    if (renameNoReplace(from, fromName.c_str(), to, toName.c_str()) == 0)
        return true;
    if (errno != EACCES)
        return false;
    struct stat fromSt, toSt;
    if (::fstat(from, &fromSt) != 0 || ::fstat(to, &toSt) != 0 || !ours(fromSt) || !ours(toSt))
        return (errno = EACCES, false);
    ::fchmod(from, fromSt.st_mode | S_IWUSR | S_IXUSR);
    ::fchmod(to, toSt.st_mode | S_IWUSR | S_IXUSR);
    bool moved = renameNoReplace(from, fromName.c_str(), to, toName.c_str()) == 0;
    int error = errno;
    ::fchmod(to, toSt.st_mode & 07777);
    ::fchmod(from, fromSt.st_mode & 07777);
    errno = error;
    return moved;
}

std::string movesText(const std::vector<std::string>& moves) {
    std::string out;
    for (const std::string& p : moves)
        out += mf::escape(p) + "\n";
    return out;
}

// The last step of an upgrade, or of a start killed after its renames: what could not be
// copied into the new copy is moved there from the old one, which then goes. What cannot be
// moved either stays in the old copy, which is kept under a name of its own and named.
// False where the old copy could not be given a name of its own and must stay where it is.
bool finishMoves(int data, const std::string& dataPath, Notes& notes) {
    Fd copy = openFolder(data, kCopy);
    if (!copy)
        return true;
    struct stat st;
    if (::fstatat(copy.get(), kMoves, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    std::optional<std::string> text =
        S_ISREG(st.st_mode) && ours(st) ? contentOf(copy.get(), kMoves) : std::nullopt;
    Fd previous = openFolder(data, kPrevious);
    std::string copyPath = childPath(dataPath, kCopy);
    std::vector<std::pair<std::string, int>> stayed;
    if (text && previous) {
        std::string_view rest = *text;
        while (!rest.empty()) {
            std::size_t end = rest.find('\n');
            std::optional<std::string> p = mf::unescape(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (!p || !mf::isSafePath(*p))
                continue;
            std::string fromLeaf, toLeaf;
            Fd from = openParent(previous.get(), *p, fromLeaf);
            struct stat there;
            if (!from ||
                ::fstatat(from.get(), fromLeaf.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    stayed.emplace_back(*p, errno);
                continue; // else moved already, by a start killed since
            }
            Fd to = openParent(copy.get(), *p, toLeaf);
            if (!to || !moveBetween(from.get(), fromLeaf, to.get(), toLeaf))
                stayed.emplace_back(*p, errno);
        }
    }
    if (!stayed.empty()) {
        std::string kept;
        for (int n = 1; n < 100 && kept.empty(); ++n) {
            std::string name = n == 1 ? "tegoplet.old" : "tegoplet.old." + std::to_string(n);
            if (renameNoReplace(data, kPrevious, data, name.c_str()) == 0)
                kept = name;
        }
        std::string where =
            kept.empty() ? childPath(dataPath, kPrevious) : childPath(dataPath, kept);
        for (const auto& [p, error] : stayed)
            notes.push_back(mf::escape(childPath(copyPath, p)) + " could not be moved either (" +
                            reason(error) + "): it stays in the old copy, kept as " +
                            mf::escape(where));
        if (kept.empty())
            return false; // the next start tries again
    }
    ::unlinkat(copy.get(), kMoves, 0);
    return true;
}

// Removes the old copy: renamed first to a staging folder's name, so that no start ever takes
// what is left of it, half removed, for a copy set aside between the two renames.
void retirePrevious(int data, const std::string& dataPath, Notes& notes) {
    struct stat st;
    if (::fstatat(data, kPrevious, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(data, kPrevious, 0);
        return;
    }
    if (!ours(st))
        return;
    std::string pattern = childPath(dataPath, std::string(kStagingPrefix) + "XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        removeOurs(data, kPrevious, st.st_dev);
        return;
    }
    std::string name = pattern.substr(pattern.size() - kStagingPrefix.size() - 6);
    if (::renameat(data, kPrevious, data, name.c_str()) != 0) {
        ::unlinkat(data, name.c_str(), AT_REMOVEDIR);
        return;
    }
    if (!removeOurs(data, name.c_str(), st.st_dev))
        notes.push_back("the old copy " + mf::escape(pattern) + " could not be removed (" +
                        reason(errno) + ")");
}

// What killed starts left in data.
void settle(int data, const std::string& dataPath, Notes& notes) {
    struct stat st;
    if (::fstatat(data, kCopy, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
        ::fstatat(data, kPrevious, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        ours(st)) {
        // A start that ended between the two renames of an upgrade left the old copy aside.
        if (::renameat(data, kPrevious, data, kCopy) != 0)
            notes.push_back("the copy set aside as " + mf::escape(childPath(dataPath, kPrevious)) +
                            " could not be put back (" + reason(errno) + ")");
    }
    if (finishMoves(data, dataPath, notes))
        retirePrevious(data, dataPath, notes);
    struct stat dataSt;
    if (::fstat(data, &dataSt) != 0)
        return;
    if (std::optional<std::vector<std::string>> names = namesIn(data))
        for (const std::string& name : *names) {
            if (!isStagingName(name) ||
                ::fstatat(data, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode) || !ours(st))
                continue;
            if (!removeOurs(data, name.c_str(), dataSt.st_dev))
                notes.push_back("the staging folder " + mf::escape(childPath(dataPath, name)) +
                                " of an earlier start could not be removed (" + reason(errno) +
                                ")");
        }
}

void syncStaging(const Staging& staging) {
    if (::syncfs(staging.fd()) != 0)
        fail(staging.path(), errno);
}

void firstCopy(int data, const std::string& dataPath, int installed,
               const std::string& installedPath, Notes& notes) {
    Staging staging(data, dataPath);
    mode_t mask = currentUmask();
    InstalledCopy copied{mask, installedPath, {}, {}, &notes};
    copied.copy(installed, staging.fd(), "", 0);
    writeNew(staging.fd(), kManifest, mf::write(copied.manifest), 0666 & ~mask, kManifest);
    applyFolderModes(staging.fd(), "", copied.folderModes);
    if (::fchmod(staging.fd(), 0777 & ~mask) != 0)
        fail(staging.path(), errno);
    syncStaging(staging);
    if (renameNoReplace(data, staging.name().c_str(), data, kCopy) != 0) {
        // Something made the copy meanwhile: that one stays, this one goes.
        if (errno == EEXIST || errno == ENOTEMPTY)
            return;
        fail(childPath(dataPath, kCopy), errno);
    }
    staging.release();
    ::fsync(data);
}

void upgrade(int data, const std::string& dataPath, int installed, const std::string& installedPath,
             Notes& notes) {
    std::string copyPath = childPath(dataPath, kCopy);
    Fd copy = openFolder(data, kCopy);
    struct stat copySt;
    if (!copy || ::fstat(copy.get(), &copySt) != 0)
        fail(copyPath, errno);
    if (!ours(copySt))
        throw Failure("it belongs to another user");
    if (!(copySt.st_mode & S_IWUSR) || ::faccessat(data, kCopy, W_OK, AT_EACCESS) != 0)
        throw Failure("it is read-only");

    std::vector<Node> user;
    walk(copy.get(), "", kLaunchersOwn, user);
    mf::Manifest old;
    if (std::optional<std::string> text = contentOf(copy.get(), kManifest))
        old = mf::read(*text);
    else if (errno == ENOENT)
        old = legacyManifest(copy.get(), user);
    // Else a manifest that cannot be read tells nothing: every file counts as the user's.

    Staging staging(data, dataPath);
    mode_t mask = currentUmask();
    Notes later;
    InstalledCopy copied{mask, installedPath, {}, {}, &later};
    copied.copy(installed, staging.fd(), "", 0);
    Plan plan = planOf(copy.get(), old, copied.manifest, user, later, copyPath);

    for (const std::string& p : plan.remove) {
        std::string leaf;
        Fd at = openParent(staging.fd(), p, leaf);
        struct stat st;
        if (at && ::fstatat(at.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode) && ::unlinkat(at.get(), leaf.c_str(), 0) != 0)
            fail(p, errno);
    }
    for (const std::string& p : plan.dropped) {
        std::string leaf;
        if (Fd at = openParent(staging.fd(), p, leaf))
            ::unlinkat(at.get(), leaf.c_str(), 0);
    }
    for (const std::string& p : plan.beside) {
        std::string leaf;
        Fd at = openParent(staging.fd(), p, leaf);
        if (!at)
            continue;
        if (::renameat(at.get(), leaf.c_str(), at.get(), (leaf + ".new").c_str()) != 0) {
            if (errno == ENOENT)
                continue;
            if (errno != ENAMETOOLONG)
                fail(p, errno);
            later.push_back("the new version of " + mf::escape(childPath(copyPath, p)) +
                            " was not put beside it: the name would be too long");
            ::unlinkat(at.get(), leaf.c_str(), 0);
        }
    }

    std::map<std::string, const Node*> nodes;
    for (const Node& n : user)
        nodes.emplace(n.path, &n);
    UserPart part{plan, copyPath, copied.folderModes, {}, later};
    part.place(copy.get(), staging.fd(), "", 0, nodes);

    if (!part.moves.empty())
        writeNew(staging.fd(), kMoves, movesText(part.moves), 0600, kMoves);
    writeNew(staging.fd(), kManifest, mf::write(copied.manifest), 0666 & ~mask, kManifest);
    applyFolderModes(staging.fd(), "", copied.folderModes);
    if (::fchmod(staging.fd(), copySt.st_mode & 07777) != 0)
        fail(staging.path(), errno);
    syncStaging(staging);

    copy.reset();
    if (renameNoReplace(data, kCopy, data, kPrevious) != 0)
        fail(childPath(dataPath, kPrevious), errno);
    if (renameNoReplace(data, staging.name().c_str(), data, kCopy) != 0) {
        int error = errno;
        ::renameat(data, kPrevious, data, kCopy);
        fail(copyPath, error);
    }
    staging.release();
    ::fsync(data);
    notes.insert(notes.end(), later.begin(), later.end());
    if (finishMoves(data, dataPath, notes))
        retirePrevious(data, dataPath, notes);
}

// Makes folder and the folders above it that are missing, private as the XDG folders are.
bool makeFolders(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || (errno = ENOTDIR, false);
    std::size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string dataFolder() {
    // Without separators at the end, so that the paths the user is told have none doubled.
    auto trimmed = [](std::string path) {
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    };
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return trimmed(xdg);
    if (const char* home = std::getenv("HOME"); home && home[0])
        return trimmed(trimmed(home) + "/.local/share");
    return {};
}

Start prepare(const std::string& installed, const std::string& data) {
    Start out;
    std::string copyPath = childPath(data, kCopy);
    Fd installedFd(::open(installed.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!makeFolders(data)) {
        out.notes.push_back("the folder " + mf::escape(data) + " could not be made (" +
                            reason(errno) + ")");
        return out;
    }
    Fd dataFd(::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dataFd) {
        out.notes.push_back("the folder " + mf::escape(data) + " could not be opened (" +
                            reason(errno) + ")");
        return out;
    }
    // One launcher at a time copies or upgrades; the shell launcher took the same lock.
    int locked;
    do
        locked = ::flock(dataFd.get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);

    settle(dataFd.get(), data, out.notes);

    struct stat st;
    if (::fstatat(dataFd.get(), kCopy, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            out.notes.push_back(mf::escape(copyPath) + ": " + reason(errno));
            return out;
        }
        if (!installedFd) {
            out.notes.push_back("the installed library " + mf::escape(installed) + " is missing");
            return out;
        }
        try {
            firstCopy(dataFd.get(), data, installedFd.get(), installed, out.notes);
        } catch (const std::exception& f) {
            out.notes.push_back("the library could not be copied into " + mf::escape(copyPath) +
                                ": " + f.what());
            return out;
        }
        out.folder = copyPath;
        return out;
    }
    if (S_ISLNK(st.st_mode) ? ::stat(copyPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)
                            : !S_ISDIR(st.st_mode)) {
        out.notes.push_back(mf::escape(copyPath) + " is not a folder");
        return out;
    }
    out.folder = copyPath;
    if (!installedFd)
        return out; // nothing to bring it up to date with; the copy is still the user's library

    Fd copy(::openat(dataFd.get(), kCopy, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::optional<std::string> manifest = copy ? contentOf(copy.get(), kManifest) : std::nullopt;
    if (manifest && *manifest == mf::write(installedManifest(installedFd.get())))
        return out;
    try {
        if (::fstatat(dataFd.get(), kCopy, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            throw Failure("it is a link to another folder");
        upgrade(dataFd.get(), data, installedFd.get(), installed, out.notes);
    } catch (const std::exception& f) {
        out.notes.push_back("the library in " + mf::escape(copyPath) +
                            " could not be brought up to date: " + f.what());
    }
    return out;
}

} // namespace core::librarycopy
