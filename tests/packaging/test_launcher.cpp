// The launcher executable as the menu entry starts it, installed into package trees made here
// beside a stand-in for the program that notes the folder it was started in and its arguments.
// It is killed at each step that changes the disk, run as another user among files it may not
// read, and under a size limit.
#include "Trees.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <grp.h>
#include <optional>
#include <random>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using trees::file;
using trees::folder;
using trees::link;
using trees::Tree;
using trees::with;

namespace {

constexpr uid_t kNobody = 65534;

const Tree kV1 = {
    {".", folder()},
    {"Теги.txt", file("a\r\nb\r\nтаблица\r\n")},
    {"Тег.txt", file("<a>\r\n<b>\r\n<table>\r\n")},
    {"CSS.txt", file("color\r\n")},
    {"help.txt", file("Помощь 1\r\n")},
    {"Data", folder()},
    {"Data/a.txt", file("a 1\r\n")},
    {"Data/b.txt", file("b 1\r\n")},
    {"Data/c.txt", file("c 1\r\n")},
    {"Data/e.txt", file("e 1\r\n")},
    {"Data/таблица.txt", file("Таблица 1\r\n")},
    {"Data-CSS", folder()},
    {"Data-CSS/color.txt", file("Цвет 1\r\n")},
};
const Tree kV2 = with(kV1, {{"Теги.txt", file("a\r\nb\r\nc\r\nтаблица\r\n")},
                            {"help.txt", file("Помощь 2\r\n")},
                            {"Data/a.txt", file("a 2\r\n")},
                            {"Data/b.txt", file("b 2\r\n")},
                            {"Data/e.txt", ""},
                            {"Data/f.txt", file("f 2\r\n")},
                            {"Data-CSS/color.txt", file("Цвет 2\r\n")},
                            {"Svg", folder()},
                            {"Svg/x.txt", file("x 2\r\n")}});

void append(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    (void)!::write(fd, bytes.data(), bytes.size());
    ::close(fd);
}

// What the user did to the copy of version 1, and what the copy is after version 2's start.
void usersEdits(const std::string& copy) {
    append(copy + "/Теги.txt", "\r\nновый\r\n");
    trees::make(copy, {{"Data/b.txt", file("b: моё\r\n", 0640)},
                       {"Data/мой.txt", file("мой\r\n")},
                       {"Data/l", link("a.txt")},
                       {"Мои", folder(0700)},
                       {"Мои/x.txt", file("x", 0600)},
                       {"Data-CSS", folder(0555)}});
    ::unlink((copy + "/Data/c.txt").c_str());
}
const Tree kEdited = with(kV2, {{"Теги.txt", file("a\r\nb\r\nc\r\nтаблица\r\n\r\nновый\r\n")},
                                {"Data/b.txt", file("b: моё\r\n", 0640)},
                                {"Data/b.txt.new", file("b 2\r\n")},
                                {"Data/c.txt", ""},
                                {"Data/мой.txt", file("мой\r\n")},
                                {"Data/l", link("a.txt")},
                                {"Мои", folder(0700)},
                                {"Мои/x.txt", file("x", 0600)},
                                {"Data-CSS", folder(0555)}});

// The entries of tree below prefix, as a tree of their own.
Tree below(const Tree& tree, const std::string& prefix) {
    Tree out;
    for (const auto& [rel, entry] : tree) {
        if (rel == prefix)
            out["."] = entry;
        else if (rel.compare(0, prefix.size() + 1, prefix + "/") == 0)
            out[rel.substr(prefix.size() + 1)] = entry;
    }
    return out;
}
Tree withoutManifest(Tree t) {
    t.erase(".tegoplet-manifest");
    return t;
}
std::vector<std::string> topNames(const Tree& tree) {
    std::vector<std::string> out;
    for (const auto& [rel, entry] : tree)
        if (rel != "." && rel.find('/') == std::string::npos)
            out.push_back(rel);
    return out;
}

struct Outcome {
    int status = -1; // the exit status, or 128 + the signal
    bool killed = false;
    long calls = 0; // steps that change the disk, where they were counted
    std::vector<std::string> notes;
};

struct Launch {
    std::vector<std::string> args = {};
    std::optional<uid_t> user = {}; // run as this user and group, without supplementary groups
    rlim_t sizeLimit = RLIM_INFINITY;
    bool count = false; // count the launcher's steps that change the disk
    long killAt = 0;    // kill it when it is about to make this step (1 the first)
    std::optional<std::chrono::microseconds> killAfter = {};
};

// Whether a system call, about to be made, changes what is on the disk.
bool changesTheDisk(const __ptrace_syscall_info& call) {
    long nr = static_cast<long>(call.entry.nr);
    if (nr == SYS_openat)
        return (call.entry.args[2] & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
    for (long changing : {SYS_write,
                          SYS_pwrite64,
                          SYS_ftruncate,
                          SYS_unlinkat,
                          SYS_mkdirat,
                          SYS_renameat2,
                          SYS_renameat,
                          SYS_linkat,
                          SYS_symlinkat,
                          SYS_fchmod,
                          SYS_fchmodat,
                          SYS_fchown,
                          SYS_fchownat,
                          SYS_utimensat,
                          SYS_mknodat
#ifdef SYS_mkdir
                          ,
                          SYS_mkdir,
                          SYS_rename,
                          SYS_unlink,
                          SYS_rmdir,
                          SYS_link,
                          SYS_symlink,
                          SYS_chmod,
                          SYS_open,
                          SYS_creat
#endif
         })
        if (nr == changing)
            return true;
    return false;
}

class Launcher : public testing::Test {
protected:
    void SetUp() override {
        mask = ::umask(022);
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tegoplet-launcher-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        // Reachable by the other user some tests run as, wherever the build is.
        ::chmod(base.c_str(), 0755);
        home = base + "/home";
        ::mkdir(home.c_str(), 0755);
        data = home + "/data";
        copy = data + "/tegoplet";
    }
    void TearDown() override {
        std::error_code ignored;
        for (auto& e : std::filesystem::recursive_directory_iterator(base, ignored))
            if (e.is_directory(ignored) && !e.is_symlink(ignored))
                ::chmod(e.path().c_str(), 0755);
        std::filesystem::remove_all(base, ignored);
        ::umask(mask);
    }

    // A package version: the launcher, the stand-in program and the library.
    std::string package(const std::string& name, const Tree& library) {
        std::string root = base + "/" + name;
        trees::make(root, {{"bin", folder()}, {"share/tegoplet", folder()}});
        std::filesystem::copy_file(TEGOPLET_LAUNCHER, root + "/bin/tegoplet-launcher",
                                   std::filesystem::copy_options::overwrite_existing);
        trees::make(
            root + "/bin",
            {{"tegoplet",
              file("#!/bin/sh\npwd >\"$STARTED_IN\"\nprintf '%s\\0' \"$@\" >\"$STARTED_WITH\"\n",
                   0755)}});
        trees::make(root + "/share/tegoplet/library", library);
        return root + "/bin/tegoplet-launcher";
    }

    Outcome launch(const std::string& launcher, const Launch& l = {}) {
        std::string errors = base + "/errors";
        ::unlink(errors.c_str());
        ::unlink(started().c_str());
        ::unlink(startedWith().c_str());
        std::vector<std::string> env = {"XDG_DATA_HOME=" + data, "HOME=" + home,
                                        "PATH=/usr/bin:/bin", "STARTED_IN=" + started(),
                                        "STARTED_WITH=" + startedWith(),
                                        // The sanitizers' leak check does not work under a tracer.
                                        "ASAN_OPTIONS=detect_leaks=0"};
        std::vector<std::string> argv = {launcher};
        argv.insert(argv.end(), l.args.begin(), l.args.end());
        pid_t child = ::fork();
        if (child == 0) {
            int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ::dup2(err, 2);
            if (l.sizeLimit != RLIM_INFINITY) {
                rlimit limit{l.sizeLimit, l.sizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            if (l.user &&
                (::setgroups(0, nullptr) != 0 || ::setgid(*l.user) != 0 || ::setuid(*l.user) != 0))
                ::_exit(97);
            if (l.count || l.killAt) {
                if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                    ::_exit(96);
                ::raise(SIGSTOP);
            }
            std::vector<char*> a, e;
            for (std::string& s : argv)
                a.push_back(s.data());
            a.push_back(nullptr);
            for (std::string& s : env)
                e.push_back(s.data());
            e.push_back(nullptr);
            ::execve(a[0], a.data(), e.data());
            ::_exit(98);
        }
        Outcome out;
        if (l.count || l.killAt)
            trace(child, l.killAt, out);
        else if (l.killAfter) {
            std::this_thread::sleep_for(*l.killAfter);
            ::kill(child, SIGKILL);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) == child && !WIFEXITED(status) &&
               !WIFSIGNALED(status)) {
        }
        out.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::string text = trees::bytesOf(errors);
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1)
            out.notes.push_back(text.substr(start, end - start));
        return out;
    }

    // Follows the launcher from its own start to its start of the program, counting the calls
    // that change the disk, and kills it at the entry of call killAt.
    void trace(pid_t child, long killAt, Outcome& out) {
        int status;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the launcher could not be traced";
        ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
                 PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
        int execs = 0, signal = 0;
        while (true) {
            ::ptrace(PTRACE_SYSCALL, child, nullptr,
                     reinterpret_cast<void*>(static_cast<long>(signal)));
            signal = 0;
            if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status))
                return;
            if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
                if (++execs == 2) { // the program: the launcher's work is done
                    ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
                    return;
                }
                continue;
            }
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                signal = WSTOPSIG(status);
                continue;
            }
            __ptrace_syscall_info call{};
            if (execs == 0 ||
                ::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof call),
                         &call) <= 0 ||
                call.op != PTRACE_SYSCALL_INFO_ENTRY || !changesTheDisk(call))
                continue;
            if (++out.calls == killAt) {
                ::kill(child, SIGKILL);
                return;
            }
        }
    }

    bool canTrace() {
        pid_t child = ::fork();
        if (child == 0)
            ::_exit(::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // In the home, where the stand-in can write as whichever user it runs.
    std::string started() const { return home + "/started"; }
    std::string startedWith() const { return home + "/started-with"; }

    mode_t mask = 0;
    std::string base, home, data, copy;
};

TEST_F(Launcher, StartsTheProgramInTheCopyWithItsArgumentsAsTheyAre) {
    std::string launcher = package("v1", kV1);
    const std::vector<std::string> args = {
        "a b",    "$(touch " + base + "/touched)", "-x", "--", "new\nline", "", "*", "\xff\xfe",
        "`id`;|&"};
    Outcome run = launch(launcher, {.args = args});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.notes, testing::IsEmpty());
    EXPECT_EQ(trees::bytesOf(started()), copy + "\n");
    std::string joined;
    for (const std::string& a : args)
        joined += a + '\0';
    EXPECT_EQ(trees::bytesOf(startedWith()), joined);
    EXPECT_FALSE(std::filesystem::exists(base + "/touched"));
    EXPECT_EQ(withoutManifest(trees::read(copy)), kV1);
}

TEST_F(Launcher, TellsWhyItCannotStart) {
    std::string launcher = package("v1", kV1);
    std::filesystem::remove_all(base + "/v1/share/tegoplet/library");
    Outcome run = launch(launcher);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.notes, ElementsAre("tegoplet-launcher: the installed library " + base +
                                       "/v1/bin/../share/tegoplet/library is missing"));
    EXPECT_FALSE(std::filesystem::exists(started()));
}

// Killed before each step that changes the disk, the launcher leaves the copy whole, as it
// was or as it is to be (or set aside whole between the two renames), and the next start
// clears what is left and finishes.
TEST_F(Launcher, KilledAtAnyStepLeavesAWholeCopyAndTheNextStartFinishes) {
    struct Case {
        const char* name;
        bool upgrade;
        // Run as another user, with a file of root's in the copy that it must move in.
        bool withAFileItCannotCopy = false;
    };
    const std::string rootsFile = "Data/root's.txt";
    for (const Case c : {Case{"the first copy", false}, Case{"an upgrade", true},
                         Case{"an upgrade with a file it cannot copy", true, true}}) {
        SCOPED_TRACE(c.name);
        if (c.withAFileItCannotCopy && ::geteuid() != 0)
            continue; // needs root to run as another user among root's files
        std::optional<uid_t> user;
        if (c.withAFileItCannotCopy)
            user = kNobody;
        std::filesystem::remove_all(data);
        ::chown(home.c_str(), user.value_or(0), user.value_or(0));
        std::string launcher = package("v1", kV1);
        if (c.upgrade) {
            ASSERT_EQ(launch(launcher, {.user = user}).status, 0);
            usersEdits(copy);
            launcher = package("v2", kV2);
        }
        // The user's copy is the user's, but for root's file.
        auto owners = [&] {
            if (!user)
                return;
            for (auto& e : std::filesystem::recursive_directory_iterator(data))
                ::lchown(e.path().c_str(), *user, *user);
            ::lchown(data.c_str(), *user, *user);
            if (std::filesystem::exists(copy + "/Data"))
                trees::make(copy, {{rootsFile, file("secret", 0600)}});
        };
        owners();
        Tree before = trees::read(data);
        auto reset = [&] {
            std::error_code ignored;
            for (auto& e : std::filesystem::recursive_directory_iterator(data, ignored))
                if (e.is_directory() && !e.is_symlink())
                    ::chmod(e.path().c_str(), 0755);
            std::filesystem::remove_all(data);
            if (!before.empty())
                trees::make(data, before);
            owners();
        };
        bool traced = canTrace();
        Outcome whole = launch(launcher, {.user = user, .count = traced});
        ASSERT_EQ(whole.status, 0);
        Tree after = trees::read(data);
        ASSERT_THAT(topNames(after), ElementsAre("tegoplet"));
        Tree expected = c.upgrade ? kEdited : kV1;
        if (c.withAFileItCannotCopy)
            expected[rootsFile] = file("secret", 0600);
        ASSERT_EQ(withoutManifest(below(after, "tegoplet")), expected);
        Tree old = below(before, "tegoplet"), fresh = below(after, "tegoplet");
        // The new copy in place, what it could not copy still in the old one or moved already.
        auto movingIn = [&](const Tree& now) {
            Tree copyNow = below(now, "tegoplet");
            if (!c.withAFileItCannotCopy || !copyNow.count(".tegoplet-moves"))
                return false;
            return with(copyNow, {{".tegoplet-moves", ""}, {rootsFile, ""}}) ==
                       with(fresh, {{rootsFile, ""}}) &&
                   (copyNow.count(rootsFile) ||
                    below(now, ".tegoplet.previous")[rootsFile] == fresh[rootsFile]);
        };

        // Every step where it can be traced, else kills at random moments.
        std::vector<long> steps;
        std::vector<std::chrono::microseconds> moments;
        if (traced) {
            ASSERT_GT(whole.calls, 20) << "the tracer saw too few steps to trust it";
            for (long k = 1; k <= whole.calls; ++k)
                steps.push_back(k);
        } else {
            auto start = std::chrono::steady_clock::now();
            reset();
            launch(launcher, {.user = user});
            auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - start);
            std::mt19937 random(7);
            for (int i = 0; i < 200; ++i)
                moments.emplace_back(std::uniform_int_distribution<long>(0, took.count())(random));
        }
        std::size_t runs = traced ? steps.size() : moments.size();
        for (std::size_t i = 0; i < runs; ++i) {
            reset();
            Launch l{.user = user};
            if (traced)
                l.killAt = steps[i];
            else
                l.killAfter = moments[i];
            launch(launcher, l);
            Tree now = trees::read(data);
            Tree copyNow = below(now, "tegoplet");
            bool isWhole =
                copyNow == old || copyNow == fresh || movingIn(now) ||
                (copyNow.empty() && (!c.upgrade || below(now, ".tegoplet.previous") == old));
            EXPECT_TRUE(isWhole) << "killed at step " << (traced ? steps[i] : 0) << ": "
                                 << testing::PrintToString(copyNow);
            Outcome next = launch(launcher, {.user = user});
            EXPECT_EQ(next.status, 0);
            EXPECT_EQ(trees::read(data), after)
                << "after the kill at step " << (traced ? steps[i] : 0);
            if (HasFailure())
                return;
        }
    }
}

// Run as another user, with files in its copy that it may neither read nor link, and with
// read-only parts; the copy and its folders are that user's, as a home's are.
TEST_F(Launcher, AsAUserAmongFilesItMayNotRead) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user and make files that user may not read";
    struct Case {
        const char* name;
        std::function<void(const std::string& copy, const std::string& data)> change;
        Tree expected; // the copy, without the manifest
        std::vector<std::string> notes = {};
        std::vector<std::string> dataNames = {"tegoplet"};
        Tree old = {}; // where the old copy is kept, what it holds
        // Told only where the system refuses links to files the user may not read.
        bool toldWhereLinksAreProtected = false;
    };
    const bool protectedLinks = trees::bytesOf("/proc/sys/fs/protected_hardlinks") == "1\n";
    const Case cases[] = {
        {"a file of root's in the copy",
         [](const std::string& lib, const std::string&) {
             trees::make(lib, {{"Data/root's.txt", file("secret", 0600)}});
         },
         with(kV2, {{"Data/root's.txt", file("secret", 0600)}}),
         {"tegoplet-launcher: COPY/Data/root's.txt could not be copied (Permission denied): it is "
          "moved into the new copy instead"},
         {"tegoplet"},
         {},
         true},
        {"a file of root's in a folder the user made read-only",
         [](const std::string& lib, const std::string&) {
             trees::make(lib, {{"Мои", folder(0755)}, {"Мои/root's.txt", file("secret", 0600)}});
             ::lchown((lib + "/Мои").c_str(), kNobody, kNobody);
             ::chmod((lib + "/Мои").c_str(), 0555);
         },
         with(kV2, {{"Мои", folder(0555)}, {"Мои/root's.txt", file("secret", 0600)}}),
         {"tegoplet-launcher: COPY/Мои/root's.txt could not be copied (Permission denied): it is "
          "moved into the new copy instead"},
         {"tegoplet"},
         {},
         true},
        {"a folder the user closed to itself",
         [](const std::string& lib, const std::string&) {
             trees::make(lib, {{"Мои", folder(0755)}, {"Мои/x.txt", file("x")}});
             ::lchown((lib + "/Мои").c_str(), kNobody, kNobody);
             ::lchown((lib + "/Мои/x.txt").c_str(), kNobody, kNobody);
             ::chmod((lib + "/Мои").c_str(), 0);
         },
         kV2,
         {"tegoplet-launcher: COPY/Мои could not be copied (Permission denied): it is moved into "
          "the "
          "new copy instead",
          "tegoplet-launcher: COPY/Мои could not be moved either (Permission denied): it stays in "
          "the old copy, kept as DATA/tegoplet.old"},
         {"tegoplet", "tegoplet.old"},
         with(kV1, {{"Мои", folder(0)}, {"Мои/x.txt", file("x")}})},
        {"a read-only copy",
         [](const std::string& lib, const std::string&) { ::chmod(lib.c_str(), 0555); },
         with(kV1, {{".", folder(0555)}}),
         {"tegoplet-launcher: the library in COPY could not be brought up to date: it is "
          "read-only"}},
        {"read-only folders and files in the copy",
         [](const std::string& lib, const std::string&) {
             ::chmod((lib + "/Data/a.txt").c_str(), 0444);
             ::chmod((lib + "/Data").c_str(), 0555);
         },
         with(kV2, {{"Data", folder(0555)}, {"Data/a.txt", file("a 2\r\n", 0444)}})},
        {"staging folders of killed starts, the user's and root's",
         [](const std::string&, const std::string& dataDir) {
             trees::make(dataDir + "/.tegoplet.abc123",
                         {{"Data", folder(0555)}, {"Data/x.txt", file("x", 0444)}});
             trees::make(dataDir + "/.tegoplet.previous",
                         {{"Data", folder(0500)}, {"Data/y", file("y")}});
             for (const char* debris : {"/.tegoplet.abc123", "/.tegoplet.previous"})
                 for (const char* within : {"", "/Data", "/Data/x.txt", "/Data/y"})
                     ::lchown((dataDir + debris + within).c_str(), kNobody, kNobody);
             trees::make(dataDir + "/.tegoplet.rootzz", {{"x", file("x")}});
         },
         kV2,
         {},
         {".tegoplet.rootzz", "tegoplet"}},
    };
    std::string v1 = package("v1", kV1), v2 = package("v2", kV2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home);
        ::mkdir(home.c_str(), 0755);
        ::chown(home.c_str(), kNobody, kNobody);
        ASSERT_EQ(launch(v1, {.user = kNobody}).status, 0);
        c.change(copy, data);
        Outcome run = launch(v2, {.user = kNobody});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(trees::bytesOf(started()), copy + "\n");
        std::vector<std::string> notes;
        for (std::string n : c.notes) {
            if (c.toldWhereLinksAreProtected && !protectedLinks)
                break;
            for (auto [word, path] : {std::pair{"COPY", copy}, std::pair{"DATA", data}})
                if (std::size_t at = n.find(word); at != std::string::npos)
                    n.replace(at, 4, path);
            notes.push_back(n);
        }
        EXPECT_EQ(run.notes, notes);
        EXPECT_EQ(withoutManifest(trees::read(copy)), c.expected);
        EXPECT_EQ(topNames(trees::read(data)), c.dataNames);
        if (!c.old.empty()) {
            EXPECT_EQ(withoutManifest(trees::read(data + "/tegoplet.old")), c.old);
        }
        // Another start finds nothing more to do, and is not stopped by what stays.
        Tree settled = trees::read(data);
        Outcome again = launch(v2, {.user = kNobody});
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(trees::read(data), settled);
        if (c.expected == with(kV1, {{".", folder(0555)}})) {
            EXPECT_EQ(again.notes, notes);
        } else {
            EXPECT_THAT(again.notes, testing::IsEmpty());
        }
    }
}

// A size limit (a full disk would do the same) fails the upgrade midway: the copy stays as it
// was, the user is told, and the program starts in it all the same.
TEST_F(Launcher, AnUpgradeThatFailsMidwayLeavesTheCopyAsItWas) {
    ASSERT_EQ(launch(package("v1", kV1)).status, 0);
    usersEdits(copy);
    Tree before = trees::read(data);
    std::string v2 =
        package("v2", with(kV2, {{"Data/большой.txt", file(std::string(20000, 'x'))}}));
    Outcome run = launch(v2, {.sizeLimit = 8192});
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.notes,
                ElementsAre("tegoplet-launcher: the library in " + copy +
                            " could not be brought up to date: Data/большой.txt: File too large"));
    EXPECT_EQ(trees::bytesOf(started()), copy + "\n");
    EXPECT_EQ(trees::read(data), before);

    run = launch(v2);
    EXPECT_THAT(run.notes, testing::IsEmpty());
    EXPECT_EQ(withoutManifest(trees::read(copy)),
              with(kEdited, {{"Data/большой.txt", file(std::string(20000, 'x'))}}));
}

} // namespace
