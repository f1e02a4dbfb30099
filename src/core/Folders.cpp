#include "Folders.h"

#include "Posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace core::fs {

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno == ERANGE) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // The kernel still names a deleted folder, with a mark after it.
        constexpr std::string_view kDeleted = " (deleted)";
        std::vector<char> link(PATH_MAX + kDeleted.size() + 1);
        ssize_t n = ::readlink("/proc/self/cwd", link.data(), link.size() - 1);
        std::string_view named(link.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
        if (named.size() > kDeleted.size() &&
            named.substr(named.size() - kDeleted.size()) == kDeleted)
            named.remove_suffix(kDeleted.size());
        else
            named = {};
        const char* pwd = std::getenv("PWD");
        if (pwd && pwd[0] == '/' && (named.empty() || named == pwd))
            return pwd;
        return named.empty() ? std::string("/") : std::string(named);
    }
    return buffer.data();
}

bool enterFolder(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

std::string folderOfFile(std::string_view path) {
    if (path.empty())
        return {};
    std::string full;
    if (path.front() != '/')
        full = currentDirectory();
    // "." alone names the current directory itself, whose folder is the one above it.
    if (path != ".") {
        if (!full.empty() && full.back() != '/')
            full += '/';
        full += path;
    }
    // A path that ends in a separator names a folder, which is then its own.
    const bool namesFolder = full.size() > 1 && full.back() == '/';
    std::vector<std::string_view> names;
    std::string_view rest(full);
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view name = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (name.empty() || name == ".")
            continue;
        // Above the root is the root.
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
            continue;
        }
        names.push_back(name);
    }
    if (!namesFolder && !names.empty())
        names.pop_back();
    std::string folder;
    for (std::string_view name : names) {
        folder += '/';
        folder += name;
    }
    return folder.empty() ? std::string("/") : folder;
}

std::vector<FolderStep> stepsFromRoot(std::string_view folder) {
    std::vector<FolderStep> steps{{"/", "/"}};
    std::string path;
    while (!folder.empty()) {
        const std::size_t end = std::min(folder.find('/'), folder.size());
        if (end > 0) {
            const std::string name(folder.substr(0, end));
            path += '/';
            path += name;
            steps.push_back({name, path});
        }
        folder.remove_prefix(std::min(end + 1, folder.size()));
    }
    return steps;
}

std::string childPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path != "/")
        path += '/';
    path += name;
    return path;
}

std::string folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return ".";
    return slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
}

std::string nameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> names;
    Dir dir(folder.c_str());
    while (const dirent* entry = dir.next()) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        struct stat st;
        if (::stat(childPath(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

} // namespace core::fs
