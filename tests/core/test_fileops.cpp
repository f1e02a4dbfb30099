#include "core/Exceptions.h"
#include "core/FileOps.h"
#include "core/FileOpsTesting.h"
#include "core/LibraryPaths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using core::fs::AppendFile;
using core::fs::readWholeFile;
using core::fs::saveFile;

namespace {

// The failure's message when f throws E, else a text saying what happened instead.
template <typename E> std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    } catch (const std::exception& e) {
        return std::string("another failure: ") + e.what();
    }
    return "no failure";
}

// The add-tag window's sequence on one file; 0 when it went through, else the error code.
int appendLines(const std::string& path, std::initializer_list<std::string_view> lines) {
    AppendFile f;
    try {
        f.open(path);
        for (std::string_view line : lines)
            f.writeLine(line);
        f.close();
    } catch (const core::EInOutError& e) {
        EXPECT_FALSE(f.isOpen());
        return e.code();
    }
    return 0;
}

// Files past max bytes cannot grow: a full disk that needs no privileges.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t max) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = max;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
};

// Another open file description of the file holding a lock, as another instance would
// (fcntl), or another program that locks with flock().
class HeldLock {
public:
    HeldLock(const std::string& native, short type, bool byFlock = false) {
        fd_ = ::open(native.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
        if (byFlock) {
            EXPECT_EQ(::flock(fd_, type == F_RDLCK ? LOCK_SH : LOCK_EX), 0);
            return;
        }
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        EXPECT_EQ(::fcntl(fd_, F_OFD_SETLK, &lock), 0);
    }
    ~HeldLock() { ::close(fd_); }

private:
    int fd_ = -1;
};

bool lockIsFree(const std::string& native) {
    int fd = ::open(native.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    bool free = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    ::close(fd);
    return free;
}

int failingSync(int) {
    errno = EIO;
    return -1;
}
int failingClose(int fd) {
    ::close(fd);
    errno = EIO;
    return -1;
}

class FileOps : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tegoplet-fileops-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        fs::create_directory(base + "/Data");
        // A save in place keeps its backup here where the folder takes none.
        fs::create_directory(base + "/state");
        ::chmod((base + "/state").c_str(), 0777);
        ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(base, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::permissions(base + "/Data", fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(base);
        ::unsetenv("XDG_STATE_HOME");
    }

    std::string at(const std::string& rel) const { return base + "/" + rel; }
    void put(const std::string& rel, std::string_view bytes, mode_t mode = 0644) {
        std::ofstream(at(rel), std::ios::binary) << bytes;
        ::chmod(at(rel).c_str(), mode);
    }
    std::string bytesOf(const std::string& rel) const {
        std::ifstream in(at(rel), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    mode_t modeOf(const std::string& rel) const {
        struct stat st {};
        ::stat(at(rel).c_str(), &st);
        return st.st_mode & 07777;
    }
    std::vector<std::string> namesIn(const std::string& rel) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(at(rel)))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string base;
};

std::string allBytes() {
    std::string all = "\xEF\xBB\xBF"; // a byte-order mark stays
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    return all;
}

TEST_F(FileOps, ReadsTheWholeFileByTheLibraryPath) {
    put("Data/TABLE.txt", allBytes());
    put("Data/.txt", "");
    EXPECT_EQ(readWholeFile(core::lib::tagDescriptionPath(base, "table")), allBytes());
    EXPECT_EQ(readWholeFile(core::lib::tagDescriptionPath(base, "")), "");
    const std::string big(3 << 20, '\x1A');
    put("h.txt", big);
    EXPECT_EQ(readWholeFile(core::lib::baseCodePath(base)), big);
    // A caller that can take only so much is given no more, whatever the file's size.
    EXPECT_EQ(readWholeFile(core::lib::baseCodePath(base), 5), big.substr(0, 5));
    EXPECT_EQ(readWholeFile(core::lib::baseCodePath(base), big.size()), big);
    EXPECT_EQ(readWholeFile(core::lib::baseCodePath(base), big.size() + 9), big);
    EXPECT_EQ(readWholeFile(core::lib::baseCodePath(base), 0), "");
}

TEST_F(FileOps, ReadFailuresShowThePathAsBuilt) {
    put("Data/a.txt", "x");
    put("Data/a:b.txt", "x");
    const std::string paths[] = {
        core::lib::tagDescriptionPath(base, "TABLE"),   // missing file
        core::lib::cssDescriptionPath(base, "color"),   // missing folder
        base + "\\Data",                                // a folder
        core::lib::tagDescriptionPath(base, "a:b"),     // a name the system refuses
        base + "\\" + std::string(260, 'a') + "\\a.txt" // too long
    };
    for (const std::string& path : paths) {
        EXPECT_EQ(failure<core::EFOpenError>([&] { readWholeFile(path); }),
                  "Cannot open file " + path);
        EXPECT_EQ(failure<core::EFOpenError>([&] { core::fs::FileReader reader(path); }),
                  "Cannot open file " + path);
    }
}

TEST_F(FileOps, AFileReadInPiecesGivesItsBytesAgainAfterRewindAndHoldsItsLock) {
    const std::string big = allBytes() + std::string(300000, '\xE0') + allBytes();
    put("h.txt", big);
    const std::string path = core::lib::baseCodePath(base);
    auto readAll = [](core::fs::FileReader& reader, std::size_t room) {
        std::string out(room, '\0'), all;
        while (std::size_t n = reader.read(out.data(), room))
            all.append(out, 0, n);
        return all;
    };
    {
        core::fs::FileReader reader(path);
        EXPECT_EQ(readAll(reader, 4096), big);
        EXPECT_EQ(readAll(reader, 4096), "");
        // While it is open, no other instance replaces the file under it.
        EXPECT_EQ(failure<core::EFCreateError>([&] { saveFile(path, "new"); }),
                  "Cannot create file " + path);
        reader.rewind();
        EXPECT_EQ(readAll(reader, 7), big);
    }
    EXPECT_TRUE(lockIsFree(at("h.txt")));
    core::fs::FileReader limited(path, 1000);
    EXPECT_EQ(readAll(limited, 300), big.substr(0, 1000));
    limited.rewind();
    EXPECT_EQ(readAll(limited, 5000), big.substr(0, 1000));
}

TEST_F(FileOps, LocksOfAnotherInstanceOrProgram) {
    struct Row {
        const char* what;
        short held;
        bool byFlock;
        bool readWorks;
    };
    const std::string path = core::lib::tagDescriptionPath(base, "a");
    for (Row row :
         {Row{"read lock", F_RDLCK, false, true}, Row{"write lock", F_WRLCK, false, false},
          Row{"shared flock", F_RDLCK, true, true}, Row{"exclusive flock", F_WRLCK, true, false}}) {
        SCOPED_TRACE(row.what);
        put("Data/a.txt", "old\r\n");
        {
            HeldLock lock(at("Data/a.txt"), row.held, row.byFlock);
            const std::string read = failure<core::EFOpenError>([&] { readWholeFile(path); });
            EXPECT_EQ(read, row.readWorks ? "no failure" : "Cannot open file " + path);
            EXPECT_EQ(failure<core::EFCreateError>([&] { saveFile(path, "new"); }),
                      "Cannot create file " + path);
            EXPECT_EQ(appendLines(path, {"", "new"}), 32);
            EXPECT_EQ(bytesOf("Data/a.txt"), "old\r\n");
            EXPECT_EQ(namesIn("Data"), std::vector<std::string>{"a.txt"});
        }
        // Every operation let go of the file, whatever it met.
        EXPECT_TRUE(lockIsFree(at("Data/a.txt")));
        EXPECT_EQ(appendLines(path, {"more"}), 0);
        EXPECT_EQ(readWholeFile(path), "old\r\nmore\r\n");
    }
}

TEST_F(FileOps, SaveCreatesTheNameAsTypedOrReplacesACaseVariant) {
    const std::string typed = core::lib::tagDescriptionWritePath(base, "\xD2\xE0\xE1"); // Таб
    saveFile(typed, "<b>\r\n");
    EXPECT_EQ(namesIn("Data"), std::vector<std::string>{"Таб.txt"});
    EXPECT_EQ(bytesOf("Data/Таб.txt"), "<b>\r\n");

    put("Data/tABLE.TXT", "old", 0640);
    saveFile(core::lib::tagDescriptionWritePath(base, "TABLE"), allBytes());
    EXPECT_EQ(namesIn("Data"), (std::vector<std::string>{"tABLE.TXT", "Таб.txt"}));
    EXPECT_EQ(bytesOf("Data/tABLE.TXT"), allBytes());
    EXPECT_EQ(modeOf("Data/tABLE.TXT"), 0640u);

    saveFile(core::lib::tagDescriptionPath(base, "table"), "");
    EXPECT_EQ(fs::file_size(at("Data/tABLE.TXT")), 0u);
    saveFile(core::lib::tagDescriptionPath(base, "empty"), "");
    EXPECT_EQ(fs::file_size(at("Data/empty.txt")), 0u);
}

TEST_F(FileOps, SaveKeepsPermissionsAndOwner) {
    for (mode_t mode : {0600u, 0640u, 0604u, 0755u}) {
        put("h.txt", "old", mode);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(at("h.txt").c_str(), 65534, 65534), 0);
        }
        saveFile(base + "\\H.TXT", "new");
        EXPECT_EQ(bytesOf("h.txt"), "new");
        EXPECT_EQ(modeOf("h.txt"), mode);
        if (::geteuid() == 0) {
            struct stat st {};
            ::stat(at("h.txt").c_str(), &st);
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
    }
}

TEST_F(FileOps, SaveThroughALinkReplacesItsTarget) {
    fs::create_directory(at("real"));
    put("real/target.txt", "old");
    fs::create_symlink(at("real/target.txt"), at("link.txt"));
    saveFile(base + "\\LINK.txt", "new");
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_EQ(bytesOf("real/target.txt"), "new");
    EXPECT_EQ(namesIn("real"), std::vector<std::string>{"target.txt"});
    EXPECT_EQ(namesIn(""), (std::vector<std::string>{"Data", "link.txt", "real", "state"}));
}

TEST_F(FileOps, SaveFailuresChangeNothing) {
    put("Data/ro.txt", "old", 0444);
    fs::create_directory(at("Data/folder.txt"));
    // 130 Cyrillic letters: a short enough path, but a name of more than 255 bytes.
    std::string longName;
    for (int i = 0; i < 130; ++i)
        longName += "я";
    const std::string paths[] = {
        core::lib::cssDescriptionPath(base, "color"), // missing folder
        core::lib::tagDescriptionPath(base, "ro"),    // read-only, even for root
        core::lib::tagDescriptionPath(base, "folder"),
        core::lib::tagDescriptionWritePath(base, "a|b"),
        base + "\\Data\\" + std::string(260, 'a') + ".txt",
        base + "\\Data\\" + longName + ".htm",
    };
    for (const std::string& path : paths)
        EXPECT_EQ(failure<core::EFCreateError>([&] { saveFile(path, "new"); }),
                  "Cannot create file " + path);
    EXPECT_EQ(bytesOf("Data/ro.txt"), "old");
    EXPECT_EQ(modeOf("Data/ro.txt"), 0444u);
    EXPECT_EQ(namesIn("Data"), (std::vector<std::string>{"folder.txt", "ro.txt"}));
}

TEST_F(FileOps, FailedWriteOrSyncLeavesTheOldFileWhole) {
    const std::string old(1000, 'o');
    const std::string path = core::lib::tagDescriptionWritePath(base, "TABLE");
    struct Row {
        const char* what;
        bool avoidTmpfile;
        bool failSync;
    };
    const Row rows[] = {
        {"full disk", false, false},
        {"full disk, named temporary file", true, false},
        {"failed sync", false, true},
        {"failed sync, named temporary file", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        put("Data/TABLE.txt", old, 0640);
        auto named = core::fs::testing::avoidTmpfile.replace(row.avoidTmpfile);
        auto sync =
            core::fs::testing::fdatasyncHook.replace(row.failSync ? failingSync : ::fdatasync);
        std::string message;
        {
            FileSizeLimit limit(row.failSync ? RLIM_INFINITY : 4096);
            message = failure<core::EWriteError>([&] { saveFile(path, std::string(10000, 'n')); });
        }
        EXPECT_EQ(message, "Stream write error");
        EXPECT_EQ(bytesOf("Data/TABLE.txt"), old);
        EXPECT_EQ(modeOf("Data/TABLE.txt"), 0640u);
        EXPECT_EQ(namesIn("Data"), std::vector<std::string>{"TABLE.txt"});
        // A new file that could not be written is not created at all.
        {
            FileSizeLimit limit(row.failSync ? RLIM_INFINITY : 4096);
            message = failure<core::EWriteError>([&] {
                saveFile(core::lib::tagDescriptionWritePath(base, "new"), std::string(10000, 'n'));
            });
        }
        EXPECT_EQ(message, "Stream write error");
        EXPECT_EQ(namesIn("Data"), std::vector<std::string>{"TABLE.txt"});
    }
}

TEST_F(FileOps, SaveWithANamedTemporaryFile) {
    auto named = core::fs::testing::avoidTmpfile.replace(true);
    put("Data/TABLE.txt", "old", 0604);
    saveFile(core::lib::tagDescriptionPath(base, "table"), "new");
    saveFile(core::lib::tagDescriptionPath(base, "other"), "other");
    EXPECT_EQ(bytesOf("Data/TABLE.txt"), "new");
    EXPECT_EQ(modeOf("Data/TABLE.txt"), 0604u);
    EXPECT_EQ(namesIn("Data"), (std::vector<std::string>{"TABLE.txt", "other.txt"}));
}

TEST_F(FileOps, SaveInPlaceWhereTheFolderTakesNoNewFile) {
    put("Data/TABLE.txt", std::string(500, 'o'), 0666);
    const std::string path = core::lib::tagDescriptionPath(base, "TABLE");
    ASSERT_EQ(::chmod(base.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(at("Data").c_str(), 0555), 0);
    // Root may create files anywhere; someone else may not.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            saveFile(path, "new\r\n");
            saveFile(core::lib::tagDescriptionPath(base, "new"), "x");
        } catch (const core::EFCreateError&) {
            ::_exit(0); // the second save, as expected
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(at("Data").c_str(), 0755);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(bytesOf("Data/TABLE.txt"), "new\r\n");
    EXPECT_EQ(modeOf("Data/TABLE.txt"), 0666u);
    EXPECT_EQ(namesIn("Data"), std::vector<std::string>{"TABLE.txt"});
}

TEST_F(FileOps, AppendAddsALineBreakAndTheLine) {
    struct Row {
        std::string before, after;
    };
    const Row rows[] = {
        {"x\r\n", "x\r\n\r\nnew\r\n"},
        {"x", "x\r\nnew\r\n"},
        {"", "\r\nnew\r\n"},
        {"a\x1A", "a\x1A\r\nnew\r\n"}, // byte 26 is an ordinary byte
    };
    for (const Row& row : rows) {
        put("Теги.txt", row.before);
        EXPECT_EQ(appendLines(core::lib::tagListAppendPath(base), {"", "new"}), 0);
        EXPECT_EQ(bytesOf("Теги.txt"), row.after);
    }
}

TEST_F(FileOps, AppendGathersBytesIn128) {
    put("Тег.txt", "");
    AppendFile f;
    f.open(core::lib::tagSyntaxAppendPath(base));
    f.writeLine("short");
    EXPECT_EQ(fs::file_size(at("Тег.txt")), 0u);
    const std::string line(300, 's');
    f.writeLine(line);
    EXPECT_EQ(fs::file_size(at("Тег.txt")), 256u);
    f.close();
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(bytesOf("Тег.txt"), "short\r\n" + line + "\r\n");
}

TEST_F(FileOps, AppendFailuresByCode) {
    put("Data/ro.txt", "old", 0444);
    put("Data/a:b.txt", "old");
    struct Row {
        std::string path;
        int code;
        std::string message;
    };
    const Row rows[] = {
        {base + "/Теги.txt", 2, "File not found"},
        {base + "/Nope/Теги.txt", 3, "Invalid filename"},
        {base + "/" + std::string(260, 'a'), 3, "Invalid filename"},
        {base + "/data/ro.txt", 5, "File access denied"},
        {base + "/data", 5, "File access denied"},
        {base + "/data/a:b.txt", 123, "I/O error 123"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(appendLines(row.path, {"", "new"}), row.code);
        EXPECT_EQ(core::EInOutError(row.code).message(), row.message);
    }
    EXPECT_FALSE(fs::exists(at("Теги.txt")));
    EXPECT_EQ(bytesOf("Data/ro.txt"), "old");
    EXPECT_EQ(bytesOf("Data/a:b.txt"), "old");
}

TEST_F(FileOps, FailedAppendCutsBackAndReleases) {
    const std::string old(1000, 'x');
    const std::string path = base + "/Теги.txt";
    struct Row {
        const char* what;
        rlim_t limit;
        std::string line;
        bool failClose;
        int code;
    };
    const Row rows[] = {
        {"full disk while writing", 1024, std::string(200, 'n'), false, 112},
        {"full disk at the close", 1003, "new", false, 112},
        {"failing close", RLIM_INFINITY, "new", true, 1117},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        put("Теги.txt", old);
        int code = 0;
        {
            auto closing =
                core::fs::testing::closeHook.replace(row.failClose ? failingClose : ::close);
            FileSizeLimit limit(row.limit);
            code = appendLines(path, {"", row.line});
        }
        EXPECT_EQ(code, row.code);
        EXPECT_EQ(bytesOf("Теги.txt"), old);
        EXPECT_TRUE(lockIsFree(at("Теги.txt")));
        EXPECT_EQ(appendLines(path, {"next"}), 0);
        EXPECT_EQ(bytesOf("Теги.txt"), old + "next\r\n");
    }
}

TEST_F(FileOps, AppendWithNoDescriptorLeftIsCode4EvenWhereOnlyTheCaseDiffers) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own to report with";
#endif
    put("Теги.txt", "x\r\n");
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    rlimit few = old;
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        held.push_back(fd);
    const int exact = appendLines(base + "/Теги.txt", {"", "new"});
    const int variant = appendLines(base + "/ТЕГИ.TXT", {"", "new"});
    for (int fd : held)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(exact, 4);
    EXPECT_EQ(variant, 4);
    EXPECT_EQ(core::EInOutError(4).message(), "Too many open files");
    EXPECT_EQ(bytesOf("Теги.txt"), "x\r\n");
}

TEST(WindowsErrorCode, Table) {
    const std::pair<int, int> rows[] = {
        {ENOENT, 2},   {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4},  {EACCES, 5},
        {EPERM, 5},    {EISDIR, 5},  {EROFS, 5},  {EAGAIN, 32}, {ENOSPC, 112},
        {EDQUOT, 112}, {EFBIG, 112}, {EIO, 1117}, {EXDEV, 31},
    };
    for (auto [err, code] : rows)
        EXPECT_EQ(core::fs::windowsErrorCode(err), code) << err;
}

} // namespace
