// The built program, run as a user runs it and driven from a script: faults that only the
// whole process can show, such as a file-size limit, which ends a process that does not
// ignore SIGXFSZ.
#include "core/Cp1251.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int status = -1;  // exit code, or 128 + the signal that ended it
    std::string out;  // what the driver printed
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
        {"save", "type " + std::string(5000, 'x') + "\nsave " + base + "/page.htm\nanswer Нет\nclose",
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
    Ran r = run("open " + base + "/page.htm\ntype <h1>Заголовок</h1>\nfocus Memo2\nkey Return \n"
                "save " + base + "/saved.htm\nclose");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(bytesOf("saved.htm"), "<h1>Заголовок</h1>\n<p>Привет</p>\n");
    EXPECT_TRUE(linesOf(r.out, "box: ").empty()) << r.out;
}
