#pragma once

// The library the build writes (build/library, 937 files), and the floor of any work over
// all of it: every file read raw, by its exact path.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline const std::string kBuiltLibrary = TEGOPLET_BINARY_DIR "/library";

inline const std::vector<std::string>& libraryFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(kBuiltLibrary))
            if (e.is_regular_file())
                out.push_back(e.path().string());
        return out;
    }();
    return files;
}

// The bytes of every file of the library, read into one buffer a file at a time.
inline std::size_t readEveryFileRaw() {
    static std::vector<char> buffer(1 << 20);
    std::size_t total = 0;
    for (const std::string& path : libraryFiles()) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<std::size_t>(n);
        ::close(fd);
    }
    return total;
}

} // namespace bench
