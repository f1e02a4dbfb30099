#include "FileOps.h"

#include "Exceptions.h"
#include "FileLayer.h"
#include "Records.h"
#include "Resolver.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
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
    const std::string path = joinPath(state.path(), name);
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
    return newest.empty() ? std::string() : joinPath(state.path(), newest);
}

void forgetKeptText(const std::string& path) {
    if (!path.empty())
        ::unlink(path.c_str());
}

std::vector<std::string> restoreInterruptedSaves() noexcept {
    std::vector<std::string> notices;
    try {
        const StateFolder state = StateFolder::open(false);
        if (state.status() == StateFolder::Status::Unsafe)
            notices.push_back(
                "Папка " + state.path() +
                " — не ваша закрытая папка: это ссылка, не папка, она принадлежит другому "
                "пользователю или открыта для других. Программа не доверяет тому, что в ней "
                "лежит, и не сможет сохранять файлы, пока папка не станет вашей с правами 700 "
                "(chmod 700) или пока вы её не удалите");
        settleRecords(state, true, &notices);
    } catch (...) {
        // Nothing to settle with now; the records stay for the next try.
    }
    return notices;
}

bool isReadOnly(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ::access(nativePath.c_str(), W_OK) != 0;
}

} // namespace core::fs
