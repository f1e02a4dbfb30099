// The built program, run as a user runs it and driven from a script: faults that only the
// whole process can show, such as a file-size limit, which ends a process that does not
// ignore SIGXFSZ.
#include "core/Cp1251.h"
#include "core/FileOps.h"
#include "core/FileOpsTesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1; // exit code, or 128 + the signal that ended it
    std::string out; // what the driver printed
};

class Executable : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tegoplet-exe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        library = base + "/library";
        fs::create_directories(library + "/Data");
        put("library/Теги.txt", "a\r\n");
        put("library/Тег.txt", "<a>\r\n");
        put("library/CSS.txt", "");
        put("library/help.txt", "");
    }
    void TearDown() override { fs::remove_all(base); }

    void put(const std::string& rel, const std::string& utf8) const {
        std::ofstream(base + "/" + rel, std::ios::binary) << core::cp1251::encodeFromUtf8(utf8);
    }
    std::string bytesOf(const std::string& rel) const {
        std::ifstream in(base + "/" + rel, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Starts the program in the library folder with the script; onLine sees each line the
    // driver prints and may act on the running process.
    Ran run(const std::string& script, rlim_t sizeLimit = RLIM_INFINITY,
            const std::function<void(const std::string&, pid_t)>& onLine = {}) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 2);
            if (::chdir(library.c_str()) != 0)
                ::_exit(97);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("LD_PRELOAD", TEGOPLET_DRIVER, 1);
            // In a sanitized build the driver comes before the sanitizer's runtime, and its
            // objects live until the process ends.
            ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
            ::setenv("TEGOPLET_DRIVE", script.c_str(), 1);
            ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
            if (sizeLimit != RLIM_INFINITY) {
                rlimit limit{sizeLimit, sizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execl(TEGOPLET_EXECUTABLE, "tegoplet", nullptr);
            ::_exit(98);
        }
        ::close(out[1]);
        Ran r;
        std::string pending;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 200) > 0) {
                char buffer[512];
                ssize_t n = ::read(out[0], buffer, sizeof buffer);
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<std::size_t>(n));
                for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                    std::string line = pending.substr(0, nl);
                    pending.erase(0, nl + 1);
                    r.out += line + "\n";
                    if (onLine)
                        onLine(line, child);
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the program did not end; it printed:\n" << r.out;
                ::kill(child, SIGKILL);
                break;
            }
        }
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return r;
    }

    std::string base, library;
};

TEST_F(Executable, ASizeLimitFailsTheSaveAndTheAppendAndTheProgramGoesOn) {
    struct Row {
        const char* what;
        std::string script;
        std::string file; // relative to the base
        std::string before;
        std::string box;
    };
    const std::string old(2000, 'o');
    const Row rows[] = {
        {"save",
         "type " + std::string(5000, 'x') + "\nsave " + base + "/page.htm\nanswer Нет\nclose",
         "page.htm", old, "box: Stream write error."},
        {"add a tag", "addtag abcdefghij|<abcdefghij>|d\nclose", "library/Теги.txt",
         std::string(4090, 't'), "box: I/O error 112."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        put(row.file, row.before);
        Ran r = run(row.script, 4096);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(row.box), std::string::npos) << r.out;
        EXPECT_EQ(bytesOf(row.file), row.before);
    }
}

// A log-out without a session manager, or a closed terminal, ends the program with SIGTERM
// or SIGHUP: the unsaved text is kept, and the next start offers it back.
TEST_F(Executable, TextUnsavedAtASessionEndComesBackAtTheNextStart) {
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        Ran ended = run("type Несохранённый <b>текст</b>\nwait", RLIM_INFINITY,
                        [signal](const std::string& line, pid_t pid) {
                            if (line == "waiting")
                                ::kill(pid, signal);
                        });
        EXPECT_EQ(ended.status, 0) << ended.out;
        // The offer is answered with its first button, "Да".
        Ran next = run("save " + base + "/back.htm\nclose");
        EXPECT_NE(next.out.find("box: Вернуть текст, который не был сохранён при прошлом "
                                "завершении работы?"),
                  std::string::npos)
            << next.out;
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(bytesOf("back.htm"), core::cp1251::encodeFromUtf8("Несохранённый <b>текст</b>"));
        EXPECT_TRUE(fs::is_empty(base + "/state/tegoplet"));
    }
}

// "Добавить" killed at random moments while a long syntax line goes out 128 bytes at a time:
// after the next start each list holds its old bytes or the old bytes and the whole entry,
// and the syntax line is never there without the tag.
TEST_F(Executable, AnAddKilledHalfwayIsWholeOrGoneAfterTheNextStart) {
    std::string syntax;
    for (int i = 0; syntax.size() < 30000; ++i)
        syntax += "<t a" + std::to_string(i) + ">";
    const std::string tagsBefore = "a\r\n", syntaxBefore = "<a>\r\n";
    const std::string tagsAfter = tagsBefore + "\r\nt\r\n";
    const std::string syntaxAfter = syntaxBefore + "\r\n" + syntax + "\r\n";
    const std::string script = "addtag t|" + syntax + "|d";
    auto reset = [&] {
        put("library/Теги.txt", "a\r\n");
        put("library/Тег.txt", "<a>\r\n");
    };
    // How long an add takes, to spread the kills over it.
    reset();
    long took = 0;
    run(script + "\nclose", RLIM_INFINITY, [&](const std::string& line, pid_t) {
        if (line.rfind("added ", 0) == 0)
            took = std::stol(line.substr(6));
    });
    ASSERT_EQ(bytesOf("library/Тег.txt"), syntaxAfter);
    std::mt19937 random(5);
    int partial = 0;
    for (int kill = 0; kill < 16; ++kill) {
        reset();
        const long after = std::uniform_int_distribution<long>(0, took * 6 / 5)(random);
        Ran killed = run(script + "|" + std::to_string(after) + "\nclose");
        EXPECT_EQ(killed.status, 128 + SIGKILL) << killed.out;
        const std::string tags = bytesOf("library/Теги.txt"), lines = bytesOf("library/Тег.txt");
        partial += (tags != tagsBefore && tags != tagsAfter) ||
                   (lines != syntaxBefore && lines != syntaxAfter);
        Ran next = run("close");
        EXPECT_EQ(next.status, 0) << next.out;
        const std::string tagsNow = bytesOf("library/Теги.txt"),
                          linesNow = bytesOf("library/Тег.txt");
        ASSERT_TRUE(tagsNow == tagsBefore || tagsNow == tagsAfter) << "kill " << kill;
        ASSERT_TRUE(linesNow == syntaxBefore || (linesNow == syntaxAfter && tagsNow == tagsAfter))
            << "kill " << kill << ": " << linesNow.size() << " bytes";
        ASSERT_TRUE(fs::is_empty(base + "/state/tegoplet")) << "kill " << kill;
    }
    std::cout << partial << " of 16 kills within an add of " << took
              << " µs left part of an entry, which the start cut back\n";
}

// A save in place killed once its backup and record are made, then the file is written by
// another program: the next start keeps what that program wrote, puts the old bytes beside
// it and says so in a box that names both.
TEST_F(Executable, AFileChangedAfterAKilledSaveIsKeptAndTheStartSaysWhereTheOldTextWent) {
    const std::string file = base + "/page.htm", kept = base + "/page (прежний).htm";
    put("page.htm", "old text");
    ASSERT_EQ(::link(file.c_str(), (base + "/link.htm").c_str()), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
        // Killed at the last step before the new bytes go out.
        auto dies = core::fs::testing::fallocateHook.replace(
            [](int, int, off_t, off_t) { return ::raise(SIGKILL); });
        core::fs::saveFile(file, "new text");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    put("page.htm", "43 bytes that another program wrote there.\n");

    Ran started = run("close");
    EXPECT_EQ(started.status, 0) << started.out;
    EXPECT_NE(started.out.find("box: Сохранение в файл " + file +
                               " было прервано, а потом файл изменила другая программа. Файл "
                               "оставлен как есть; текст, который был в нём до прерванного "
                               "сохранения, записан в " +
                               kept + "\n"),
              std::string::npos)
        << started.out;
    EXPECT_EQ(bytesOf("page.htm"), "43 bytes that another program wrote there.\n");
    EXPECT_EQ(bytesOf("page (прежний).htm"), "old text");
    EXPECT_TRUE(fs::is_empty(base + "/state/tegoplet"));
    // Told once: the next start has nothing to say.
    EXPECT_EQ(run("close").out.find("box:"), std::string::npos);
}

// Another user (65534) plants in a sticky folder open to all, as /tmp is, a backup whose
// header names the saver's file and a link to that file. The program saves beside them and
// through its own link, refuses the planted link, and writes nowhere else.
TEST_F(Executable, WhatAnotherUserPlantsInASharedFolderMakesNoSaveWriteElsewhere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant files as another user";
    const std::string shared = base + "/shared", victim = base + "/victim.txt";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    put("victim.txt", "mine");
    struct stat v {};
    ::stat(victim.c_str(), &v);
    const std::string planted = "Tegoplet backup\n" + std::to_string(v.st_dev) + " " +
                                std::to_string(v.st_ino) + " 5\n" + victim + std::string(1, '\0') +
                                "EVIL!";
    for (const char* name :
         {".tegoplet-0123456789ab.backup", ".tegoplet-0123456789abcdef.backup"}) {
        std::ofstream(shared + "/" + name, std::ios::binary) << planted;
        ASSERT_EQ(::chown((shared + "/" + name).c_str(), 65534, 65534), 0);
    }
    fs::create_symlink(victim, shared + "/link.htm");
    ASSERT_EQ(::lchown((shared + "/link.htm").c_str(), 65534, 65534), 0);

    Ran r = run("type <p>Текст</p>\nsave " + shared + "/page.htm\nsave " + shared +
                "/page.htm\nsave " + shared + "/link.htm\nanswer Нет\nclose");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(bytesOf("shared/page.htm"), core::cp1251::encodeFromUtf8("<p>Текст</p>"));
    EXPECT_NE(r.out.find("box: Cannot create file " + shared + "/link.htm."), std::string::npos)
        << r.out;
    EXPECT_EQ(bytesOf("victim.txt"), "mine");
    EXPECT_EQ(bytesOf("shared/.tegoplet-0123456789ab.backup"), planted);
    EXPECT_EQ(bytesOf("shared/.tegoplet-0123456789abcdef.backup"), planted);
}

} // namespace

namespace {

// The lines the driver printed that start with prefix.
std::vector<std::string> linesOf(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::stringstream s(out);
    for (std::string line; std::getline(s, line);)
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

// Faults a user met: a message that is not the message (an invisible character after the
// base directory's separator), Alt with a letter typing the letter into the document, and F10
// or Alt leaving the bar with nothing highlighted to show where the keyboard is.
TEST_F(Executable, MessagesAltAndF10AreAsTheUserExpects) {
    fs::remove(library + "/Теги.txt");
    Ran r = run("focus Memo2\nkey Alt+C c\nkey Alt+И и\nkey Alt+Shift+5 %\nprint memo\n"
                "key F10\nprint bar\nkey Right\nprint bar\nkey Escape\nprint bar\n"
                "key Alt\nprint bar\nkey Escape\nclose");
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<std::string> boxes = linesOf(r.out, "box: ");
    ASSERT_FALSE(boxes.empty()) << r.out;
    EXPECT_EQ(boxes.front(), "box: Cannot open file " + library + "\\Теги.txt.");
    EXPECT_EQ(r.out.find("\u200B"), std::string::npos);
    EXPECT_EQ(linesOf(r.out, "memo: "), std::vector<std::string>{"memo: "});
    EXPECT_EQ(linesOf(r.out, "bar: "),
              (std::vector<std::string>{"bar: Искать в базе данных",
                                        "bar: Добавить информацию о об теги ,которого тут нет",
                                        "bar: none", "bar: Искать в базе данных"}));
}

// A page written today, in UTF-8 with LF breaks, opened, typed into and saved: the typed
// line is UTF-8 too, and ends as the page's own lines end.
TEST_F(Executable, AUtf8PageStaysUtf8) {
    std::ofstream(base + "/page.htm", std::ios::binary) << "<p>Привет</p>\n";
    Ran r = run("open " + base +
                "/page.htm\ntype <h1>Заголовок</h1>\nfocus Memo2\nkey Return \n"
                "save " +
                base + "/saved.htm\nclose");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(bytesOf("saved.htm"), "<h1>Заголовок</h1>\n<p>Привет</p>\n");
    EXPECT_TRUE(linesOf(r.out, "box: ").empty()) << r.out;
}
