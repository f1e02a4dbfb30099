#include "core/Exceptions.h"
#include "core/PreviewCopy.h"

#include <gmock/gmock.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using core::preview::withBase;

namespace {

const std::string kHead = "<meta charset=\"windows-1251\"><base href=\"file:///d/\">";

TEST(PreviewPage, TheMetaAndBaseGoFirstIntoTheHeadAndAfterADoctype) {
    struct Row {
        const char* page;
        std::string expected;
    };
    const Row rows[] = {
        {"<!DOCTYPE html>\r\n<html lang=\"ru\">\r\n<head>\r\n<title>x</title>",
         "<!DOCTYPE html>\r\n<html lang=\"ru\">\r\n<head>" + kHead + "\r\n<title>x</title>"},
        {"<HTML><HEAD profile='a>b'><TITLE>", "<HTML><HEAD profile='a>b'>" + kHead + "<TITLE>"},
        {"<!-- <head> --><html><body>text", "<!-- <head> --><html>" + kHead + "<body>text"},
        {"<!doctype html><p>text", "<!doctype html>" + kHead + "<p>text"},
        {"<?xml version=\"1.0\"?>\n<html><head>", "<?xml version=\"1.0\"?>\n<html><head>" + kHead},
        // A head tag after content does not start a head; a header is no head.
        {"text<head>", kHead + "text<head>"},
        {"<header>", kHead + "<header>"},
        {"<p>a</p>", kHead + "<p>a</p>"},
        {"", kHead},
        // Markup that never ends leaves the rest as it is.
        {"<html", kHead + "<html"},
        {"<!-- open", kHead + "<!-- open"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        EXPECT_EQ(withBase(r.page, "windows-1251", "file:///d/"), r.expected);
    }
    // What could end the attribute is written as a character reference.
    EXPECT_EQ(withBase("", "x\"y", "a&b<c"),
              "<meta charset=\"x&quot;y\"><base href=\"a&amp;b&lt;c\">");
}

TEST(PreviewPage, AFolderUrlEncodesEveryByteAUrlCouldMisread) {
    using core::preview::folderUrl;
    EXPECT_EQ(folderUrl("/home/u/site"), "file:///home/u/site/");
    EXPECT_EQ(folderUrl("/"), "file:///");
    EXPECT_EQ(folderUrl("/a b/#1?%\"<"), "file:///a%20b/%231%3F%25%22%3C/");
    EXPECT_EQ(folderUrl("/Сайт"), "file:///%D0%A1%D0%B0%D0%B9%D1%82/");
}

// The runtime folder and the copy, with the environment of each case set and put back.
class PreviewFolder : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        std::string pattern = (fs::temp_directory_path() / "tegoplet-preview-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        fs::permissions(root, fs::perms::owner_all);
        fs::remove_all(root);
    }
    std::string folder(const std::string& name, mode_t mode) const {
        const std::string path = root + "/" + name;
        EXPECT_EQ(::mkdir(path.c_str(), mode), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    static void set(const char* name, const std::string& value) {
        ::setenv(name, value.c_str(), 1);
    }

    std::string root;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PreviewFolder, TheRuntimeFolderOnlyWhenItIsPrivateElseTheTemporaryOne) {
    const std::string open = folder("open", 0755), mine = folder("mine", 0700),
                      tmp = folder("tmp", 0755);
    struct Row {
        std::optional<std::string> runtime, tmpdir;
        std::string expected;
    };
    const Row rows[] = {
        {mine, tmp, mine},
        {open, tmp, tmp},
        {std::nullopt, tmp, tmp},
        {"relative", tmp, tmp},
        {root + "/missing", std::nullopt, "/tmp"},
        {std::nullopt, "relative", "/tmp"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.runtime.value_or("(unset)"));
        r.runtime ? set("XDG_RUNTIME_DIR", *r.runtime) : (void)::unsetenv("XDG_RUNTIME_DIR");
        r.tmpdir ? set("TMPDIR", *r.tmpdir) : (void)::unsetenv("TMPDIR");
        EXPECT_EQ(core::preview::runtimeFolder(), r.expected);
    }
}

TEST_F(PreviewFolder, TheCopyIsOneFileInAPrivateFolderOfItsOwnAndGoesWithItsOwner) {
    set("XDG_RUNTIME_DIR", folder("runtime", 0700));
    std::string path, madeIn;
    {
        core::preview::TemporaryCopy copy;
        EXPECT_EQ(copy.folder(), "");
        path = copy.write("first");
        madeIn = copy.folder();
        EXPECT_EQ(fs::path(path).parent_path().string(), madeIn);
        EXPECT_EQ(fs::path(madeIn).parent_path().string(), root + "/runtime");
        struct stat st;
        ASSERT_EQ(::stat(madeIn.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(copy.write("second"), path);
        std::stringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        EXPECT_EQ(bytes.str(), "second");
        EXPECT_EQ(std::distance(fs::directory_iterator(madeIn), fs::directory_iterator()), 1);
    }
    EXPECT_FALSE(fs::exists(madeIn));
}

// A write that falls short (here the size limit, as a full disk would) leaves the copy the
// browser has as it was, and nothing half written beside it.
TEST_F(PreviewFolder, AWriteThatFallsShortKeepsTheLastCopyWhole) {
    set("XDG_RUNTIME_DIR", folder("runtime", 0700));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        core::preview::TemporaryCopy copy;
        const std::string path = copy.write("old");
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        bool failed = false;
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
            try {
                copy.write(std::string(100, 'x'));
            } catch (const core::EWriteError& e) {
                failed = e.message() == "Stream write error";
            }
        }
        std::stringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        const bool kept = bytes.str() == "old" && !fs::exists(path + ".new");
        ::_exit(failed && kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Root may write into any folder, so as root the copy is tried by a child that is not.
TEST_F(PreviewFolder, AFolderThatCannotBeMadeIsReportedWithThePathOfTheCopy) {
    constexpr uid_t kNobody = 65534;
    const std::string shut = folder("shut", 0700);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        // The child must reach the folder to find it shut.
        ASSERT_EQ(::chmod(root.c_str(), 0711), 0);
        ASSERT_EQ(::chown(shut.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(shut.c_str(), 0500), 0);
    set("XDG_RUNTIME_DIR", shut);
    const std::string expected =
        "Cannot create file " + shut + "/tegoplet-preview-XXXXXX/preview.htm";
    auto attempt = [&] {
        core::preview::TemporaryCopy copy;
        try {
            copy.write("x");
        } catch (const core::EFCreateError& e) {
            return e.message() == expected && copy.folder().empty();
        }
        return false;
    };
    if (!asRoot) {
        EXPECT_TRUE(attempt());
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && attempt() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << expected;
}

} // namespace
