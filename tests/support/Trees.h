#pragma once

// Folders described as text and read back the same way, for tests that check what lands on
// disk byte for byte: one entry a path below the root ("." the root itself), "d MODE" a
// folder, "f MODE BYTES" a file, "l TARGET" a link, "p MODE" a named pipe, "? MODE" anything
// else. Names are the system's bytes; links are never followed.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace trees {

using Tree = std::map<std::string, std::string>;

inline std::string octal(mode_t mode) {
    char out[8];
    std::snprintf(out, sizeof out, "%04o", static_cast<unsigned>(mode & 07777));
    return out;
}
inline std::string file(std::string_view bytes, mode_t mode = 0644) {
    return "f " + octal(mode) + " " + std::string(bytes);
}
inline std::string folder(mode_t mode = 0755) { return "d " + octal(mode); }
inline std::string link(std::string_view target) { return "l " + std::string(target); }
inline std::string fifo(mode_t mode = 0644) { return "p " + octal(mode); }

inline std::string bytesOf(const std::string& path) {
    std::string out;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return out;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

inline void scan(const std::string& dir, const std::string& prefix, Tree& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        out[prefix.empty() ? "." : prefix] += " (not listed)";
        return;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d))
        if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
            names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = dir + "/" + name, rel = prefix.empty() ? name : prefix + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            out[rel] = folder(st.st_mode);
            scan(path, rel, out);
        } else if (S_ISREG(st.st_mode)) {
            out[rel] = file(bytesOf(path), st.st_mode);
        } else if (S_ISLNK(st.st_mode)) {
            std::string target(4096, '\0');
            ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
            out[rel] = link(target);
        } else if (S_ISFIFO(st.st_mode)) {
            out[rel] = fifo(st.st_mode);
        } else {
            out[rel] = "? " + octal(st.st_mode);
        }
    }
}

// What is below root now; empty where root is missing.
inline Tree read(const std::string& root) {
    Tree out;
    struct stat st;
    if (::lstat(root.c_str(), &st) != 0)
        return out;
    out["."] = folder(st.st_mode);
    scan(root, "", out);
    return out;
}

inline unsigned modeOf(const std::string& entry) {
    return static_cast<unsigned>(std::stoul(entry.substr(2, 4), nullptr, 8));
}

// Makes what tree describes below root (made where missing); folders that it does not list but
// that its entries need are made 0755. Folders get their modes once they are filled.
inline void make(const std::string& root, const Tree& tree) {
    auto fail = [](const std::string& what) { throw std::runtime_error("cannot make " + what); };
    ::mkdir(root.c_str(), 0755);
    std::vector<std::pair<std::string, unsigned>> modes;
    for (const auto& [rel, entry] : tree) {
        std::string path = rel == "." ? root : root + "/" + rel;
        for (std::size_t slash = rel.find('/'); slash != std::string::npos;
             slash = rel.find('/', slash + 1))
            ::mkdir((root + "/" + rel.substr(0, slash)).c_str(), 0755);
        char kind = entry[0];
        if (kind == 'd') {
            if (rel != ".")
                ::mkdir(path.c_str(), 0700);
            modes.emplace_back(path, modeOf(entry));
        } else if (kind == 'f') {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
            std::string_view bytes = std::string_view(entry).substr(7);
            if (fd < 0 ||
                ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
                ::fchmod(fd, modeOf(entry)) != 0)
                fail(path);
            ::close(fd);
        } else if (kind == 'l') {
            if (::symlink(entry.substr(2).c_str(), path.c_str()) != 0)
                fail(path);
        } else if (kind == 'p') {
            if (::mkfifo(path.c_str(), modeOf(entry)) != 0 ||
                ::chmod(path.c_str(), modeOf(entry)) != 0)
                fail(path);
        }
    }
    for (auto m = modes.rbegin(); m != modes.rend(); ++m)
        ::chmod(m->first.c_str(), m->second);
}

// tree with the given entries set, or taken out where the entry is empty.
inline Tree with(Tree tree, const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [rel, entry] : changes) {
        if (entry.empty())
            tree.erase(rel);
        else
            tree[rel] = entry;
    }
    return tree;
}

} // namespace trees
