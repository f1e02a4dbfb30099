#pragma once

#include <dirent.h>
#include <unistd.h>

#include <utility>

// Descriptors and folder listings that close themselves, so that none is left open when a
// step between the open and the close fails or throws.
namespace core {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    // Hands the descriptor over; this no longer closes it.
    int release() noexcept { return std::exchange(fd_, -1); }
    void reset(int fd = -1) noexcept {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A folder's entries, read one at a time. A listing that could not be opened has none, and
// errno says why.
class Dir {
public:
    explicit Dir(const char* path) noexcept : dir_(::opendir(path)) {}
    // Lists the folder that folder has open, and takes the descriptor over.
    explicit Dir(Fd folder) noexcept : dir_(folder ? ::fdopendir(folder.get()) : nullptr) {
        if (dir_)
            folder.release();
    }
    Dir(const Dir&) = delete;
    Dir& operator=(const Dir&) = delete;
    ~Dir() {
        if (dir_)
            ::closedir(dir_);
    }

    explicit operator bool() const noexcept { return dir_ != nullptr; }
    // The next entry, "." and ".." included; nullptr after the last.
    const dirent* next() noexcept { return dir_ ? ::readdir(dir_) : nullptr; }

private:
    DIR* dir_;
};

} // namespace core
