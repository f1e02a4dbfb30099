// The text kept in the state folder when a session ends unsaved.
#include "FileOps.h"

#include "Exceptions.h"
#include "Folders.h"
#include "StateFolder.h"

#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace core::fs {

using namespace detail;

std::string stateFolder() { return stateFolderPath(); }

namespace {
constexpr std::string_view kKeptPrefix = "unsaved-";
constexpr std::string_view kKeptSuffix = ".htm";
} // namespace

std::string newKeptTextPath() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = std::string(kKeptPrefix) + stamp + "-" + std::to_string(::getpid()) +
                             std::string(kKeptSuffix);
    const StateFolder state = StateFolder::open(true);
    const std::string path = childPath(state.path(), name);
    if (!state.ready())
        throw cannotCreate(path);
    // Made here, closed to others, so that the save into it keeps it so.
    Fd file(::openat(state.fd(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st;
    if (!file || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fchmod(file.get(), 0600) != 0)
        throw cannotCreate(path);
    return path;
}

std::string keptTextPath() {
    const StateFolder state = StateFolder::open(false);
    if (!state.ready())
        return {};
    std::string newest;
    Dir dir(Fd(::openat(state.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    while (const dirent* e = dir.next()) {
        std::string_view name(e->d_name);
        struct stat st;
        // An empty one is a session end that was cut short before the text went in.
        if (name.size() > kKeptPrefix.size() + kKeptSuffix.size() &&
            name.substr(0, kKeptPrefix.size()) == kKeptPrefix &&
            name.substr(name.size() - kKeptSuffix.size()) == kKeptSuffix && name > newest &&
            ::fstatat(state.fd(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size > 0)
            newest = std::string(name);
    }
    return newest.empty() ? std::string() : childPath(state.path(), newest);
}

void forgetKeptText(const std::string& path) {
    if (!path.empty())
        ::unlink(path.c_str());
}

} // namespace core::fs
