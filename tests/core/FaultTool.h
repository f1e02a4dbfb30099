#pragma once

// What the fault tests share: the file layer run as a process of its own (save_tool.cpp), to
// be killed, limited or run as another user, and a folder of their own for each test.
#include "core/Exceptions.h"
#include "core/FileOps.h"
#include "core/FileOpsTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace faults {

namespace fs = std::filesystem;

inline constexpr uid_t kNobody = 65534;
inline constexpr uid_t kOther = 65533; // owns the files that kNobody saves

// The tool as the tests run it: a copy in a folder that every user may enter, since the
// build may lie in a folder that only its owner may (as many homes are).
inline std::string toolPath = TEGOPLET_SAVE_TOOL;

struct Options {
    std::string input;         // the file that becomes standard input
    std::string state;         // XDG_STATE_HOME
    std::optional<uid_t> user; // run as this user (and group), without supplementary groups
    rlim_t sizeLimit = RLIM_INFINITY;
    std::optional<std::chrono::microseconds> killAfter;
    std::vector<std::string> toolOptions; // after a save's path: "named", "no-fallocate", ...
};

struct Outcome {
    bool killed = false;
    int status = -1; // exit status when not killed
    std::string out;
};

inline Outcome runTool(const std::vector<std::string>& args, const Options& o) {
    int pipeFds[2];
    EXPECT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    if (child == 0) {
        int in = ::open(o.input.empty() ? "/dev/null" : o.input.c_str(), O_RDONLY);
        ::dup2(in, 0);
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::setenv("XDG_STATE_HOME", o.state.c_str(), 1);
        if (o.sizeLimit != RLIM_INFINITY) {
            rlimit limit{o.sizeLimit, o.sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (o.user &&
            (::setgroups(0, nullptr) != 0 || ::setgid(*o.user) != 0 || ::setuid(*o.user) != 0))
            ::_exit(97);
        std::vector<char*> argv{const_cast<char*>(toolPath.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(98);
    }
    ::close(pipeFds[1]);
    if (o.killAfter) {
        std::this_thread::sleep_for(*o.killAfter);
        ::kill(child, SIGKILL);
    }
    Outcome r;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        r.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

inline std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes into the file that is there (its inode, links and owner stay), or makes it.
inline void overwrite(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A short account of large contents, for messages: which of them they are, else their size.
inline std::string which(const std::string& bytes,
                         const std::vector<std::pair<const char*, std::string>>& known) {
    for (const auto& [name, k] : known)
        if (bytes == k)
            return name;
    return std::to_string(bytes.size()) + " other bytes";
}

inline struct stat statOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tegoplet-faults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        // Reachable by the other users the tests run as.
        ::chmod(base.c_str(), 0755);
        state = base + "/state";
        fs::create_directory(state);
        ::chmod(state.c_str(), 0777);
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        fs::create_directory(base + "/bin");
        toolPath = base + "/bin/save_tool";
        fs::copy_file(TEGOPLET_SAVE_TOOL, toolPath);
        ::chmod(toolPath.c_str(), 0755);
    }
    void TearDown() override {
        if (!mounted.empty())
            ::umount2(mounted.c_str(), MNT_DETACH);
        ::unsetenv("XDG_STATE_HOME");
        toolPath = TEGOPLET_SAVE_TOOL;
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    std::string at(const std::string& rel) const { return base + "/" + rel; }
    std::string input(std::string_view bytes) {
        std::string path = at("input-" + std::to_string(inputs++));
        overwrite(path, bytes);
        return path;
    }
    Outcome save(const std::string& target, std::string_view bytes, Options o = {},
                 bool namedTemp = false, int dieAtSync = 0) {
        o.input = input(bytes);
        if (o.state.empty())
            o.state = state;
        std::vector<std::string> args{"save", target};
        if (namedTemp)
            args.push_back("named");
        if (dieAtSync) {
            args.push_back("die-at-sync");
            args.push_back(std::to_string(dieAtSync));
        }
        args.insert(args.end(), o.toolOptions.begin(), o.toolOptions.end());
        return runTool(args, o);
    }
    // The add-tag window's append of one line (given on standard input).
    Outcome append(const std::string& list, std::string_view line, Options o = {}) {
        o.input = input(line);
        if (o.state.empty())
            o.state = state;
        return runTool({"append", list}, o);
    }
    // The start of the program, as far as the file layer goes: what it settles, and the
    // notices it has for the user.
    Outcome start(Options o = {}) {
        if (o.state.empty())
            o.state = state;
        return runTool({"restore"}, o);
    }
    // Names that a save leaves while it runs, in a folder and in the state folder.
    std::vector<std::string> leftovers(const std::string& folder) const {
        std::vector<std::string> names;
        for (const std::string& dir : {folder, state + "/tegoplet"}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir, ec)) {
                std::string name = e.path().filename().string();
                if (name.rfind(".tegoplet-", 0) == 0 || dir != folder)
                    names.push_back(name);
            }
        }
        return names;
    }
    // A small file system of its own, so that it can be filled; root only.
    bool mountFull(const std::string& folder, const char* size) {
        fs::create_directories(folder);
        std::string options = std::string("size=") + size;
        if (::mount("tegoplet-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return false;
        mounted = folder;
        return true;
    }

    std::string base, state, mounted;
    int inputs = 0;
};

} // namespace faults
