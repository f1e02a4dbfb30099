/*
 * Finds the per-user state folder, optionally creates it, and returns it as an open descriptor
 * with a status. The path comes from the environment first, then the password database; open()
 * then opens that path and checks the descriptor, which is kept only when the status is Ready.
 */
#include "StateFolder.h"

#include "Exceptions.h"
#include "FileLayer.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core::fs::detail {

namespace {

constexpr const char* kBelowHome = ".local/state/tegoplet";

std::string homeFolder() {
    // A relative or empty HOME is passed over, since it would make the folder depend on the
    // working directory.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        return h;
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

// The folders above the state folder that are missing, made as the XDG rules ask: 0700.
bool makeFolders(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Recursion climbs to the nearest existing folder, then creates downwards as it returns: with
    // only /home/u present, .local is made before .local/state.
    std::string parent = folderOf(path);
    if (parent != path && !makeFolders(parent))
        return false;
    // EEXIST counts as success because another process may create the folder after the stat above.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string stateFolderPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return childPath(state, "tegoplet");
    std::string home = homeFolder();
    return home.empty() ? std::string() : childPath(home, kBelowHome);
}

StateFolder StateFolder::open(bool create) {
    StateFolder folder;
    folder.path_ = stateFolderPath();
    if (folder.path_.empty()) {
        folder.status_ = Status::NoHome;
        folder.path_ = std::string("$HOME/") + kBelowHome;
        return folder;
    }
    const char* path = folder.path_.c_str();
    // O_NOFOLLOW refuses a link only in the last component; links higher up are followed.
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    folder.fd_.reset(::open(path, kFlags));
    if (!folder.fd_ && errno == ENOENT && create) {
        if (makeFolders(folderOf(folder.path_)) && (::mkdir(path, 0700) == 0 || errno == EEXIST))
            folder.fd_.reset(::open(path, kFlags));
    }
    if (!folder.fd_) {
        folder.error_ = errno;
        folder.status_ = errno == ENOENT                      ? Status::Missing
                         : errno == ELOOP || errno == ENOTDIR ? Status::Unsafe
                                                              : Status::Failed;
        return folder;
    }
    // Checked on the open folder itself, so that nothing swapped in after the check is used.
    struct stat st;
    if (::fstat(folder.fd_.get(), &st) != 0) {
        folder.error_ = errno;
        folder.status_ = Status::Failed;
    } else if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        // Any group or other bit lands here: 0750 & 077 leaves 050, while 0700 leaves 0.
        folder.status_ = Status::Unsafe;
    } else {
        folder.status_ = Status::Ready;
        return folder;
    }
    folder.fd_.reset();
    return folder;
}

void StateFolder::fail() const { throw cannotCreate(path_); }

} // namespace core::fs::detail
