#include "core/Folders.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// A temporary folder made the current directory for the test, and given back afterwards.
class Folders : public testing::Test {
protected:
    void SetUp() override {
        before = fs::current_path().string();
        std::string pattern = (fs::temp_directory_path() / "tegoplet-folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
        ASSERT_EQ(::chdir(base.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(::chdir(before.c_str()), 0);
        fs::remove_all(base);
    }

    std::string before, base;
};

TEST_F(Folders, TheFolderOfADialogsFileIsItsAbsoluteCleanedPathLessTheName) {
    const std::pair<std::string, std::string> rows[] = {
        {"/a/b/page.htm", "/a/b"},
        {"/a//b///page.htm", "/a/b"},
        {"/a/./b/page.htm", "/a/b"},
        {"/a/b/../c/page.htm", "/a/c"},
        {"/a/b/..", "/"},
        {"/a/b/.", "/a"},
        {"/a/...", "/a"},
        {"//a/b", "/a"},
        {"/x.htm", "/"},
        {"/", "/"},
        // Above the root is the root.
        {"/../x.htm", "/"},
        {"/a/../../b/x.htm", "/b"},
        // A separator at the end names the folder itself.
        {"/a/b/", "/a/b"},
        {"/a/b//", "/a/b"},
        // A relative name lies in the current directory; "\" is a character like any other.
        {"page.htm", base},
        {"sub/page.htm", base + "/sub"},
        {"sub/", base + "/sub"},
        {"./", base},
        {"a\\b.htm", base},
        {".", fs::path(base).parent_path().string()},
        {"", ""},
    };
    for (const auto& [file, folder] : rows)
        EXPECT_EQ(core::fs::folderOfFile(file), folder) << file;
}

TEST(FolderSteps, RunFromTheRootDownToTheFolder) {
    using Steps = std::vector<std::pair<std::string, std::string>>;
    auto steps = [](std::string_view folder) {
        Steps out;
        for (const core::fs::FolderStep& s : core::fs::stepsFromRoot(folder))
            out.emplace_back(s.name, s.path);
        return out;
    };
    EXPECT_EQ(steps("/"), (Steps{{"/", "/"}}));
    EXPECT_EQ(steps("/home/ученик/сайт"), (Steps{{"/", "/"},
                                                 {"home", "/home"},
                                                 {"ученик", "/home/ученик"},
                                                 {"сайт", "/home/ученик/сайт"}}));
    EXPECT_EQ(steps("//srv//share/"),
              (Steps{{"/", "/"}, {"srv", "/srv"}, {"share", "/srv/share"}}));
}

// The path pieces every part of the program joins and splits its paths with.
TEST(PathPieces, JoinAndSplitAtTheLastSeparator) {
    EXPECT_EQ(core::fs::childPath("/", "home"), "/home");
    EXPECT_EQ(core::fs::childPath("/home", "Данные"), "/home/Данные");
    EXPECT_EQ(core::fs::childPath("", "Data/a.txt"), "Data/a.txt");
    EXPECT_EQ(core::fs::childPath("Data", "a.txt"), "Data/a.txt");
    struct Row {
        const char* path;
        const char* folder;
        const char* name;
    };
    for (const Row& r : {Row{"/home/Данные/a.txt", "/home/Данные", "a.txt"},
                         Row{"/a.txt", "/", "a.txt"}, Row{"a.txt", ".", "a.txt"},
                         Row{"Data/a.txt", "Data", "a.txt"}, Row{"/home/", "/home", ""}}) {
        EXPECT_EQ(core::fs::folderOf(r.path), r.folder) << r.path;
        EXPECT_EQ(core::fs::nameOf(r.path), r.name) << r.path;
    }
}

TEST_F(Folders, SubfoldersAreTheVisibleFoldersAndLinksToThemInByteOrder) {
    for (const char* name : {"beta", "Alpha", "Яблоко", "alpha", ".hidden", "with space"})
        fs::create_directory(base + "/" + name);
    std::ofstream(base + "/file.txt") << "";
    fs::create_directory_symlink(base + "/beta", base + "/link");
    fs::create_symlink(base + "/missing", base + "/broken");
    fs::create_symlink(base + "/file.txt", base + "/to-file");
    EXPECT_THAT(core::fs::subfolders(base),
                ElementsAre("Alpha", "alpha", "beta", "link", "with space", "Яблоко"));
    EXPECT_THAT(core::fs::subfolders(base + "/beta"), IsEmpty());
    EXPECT_THAT(core::fs::subfolders(base + "/missing"), IsEmpty());
    EXPECT_THAT(core::fs::subfolders(base + "/file.txt"), IsEmpty());
}

TEST_F(Folders, EnteringAFolderMovesTheCurrentDirectoryOnlyWhereItCan) {
    fs::create_directory(base + "/sub");
    std::ofstream(base + "/file.txt") << "";
    EXPECT_FALSE(core::fs::enterFolder(base + "/missing"));
    EXPECT_FALSE(core::fs::enterFolder(base + "/file.txt"));
    EXPECT_FALSE(core::fs::enterFolder(""));
    EXPECT_EQ(core::fs::currentDirectory(), base);
    EXPECT_TRUE(core::fs::enterFolder(base + "/sub"));
    EXPECT_EQ(core::fs::currentDirectory(), base + "/sub");
    EXPECT_TRUE(core::fs::enterFolder(".."));
    EXPECT_EQ(core::fs::currentDirectory(), base);
}

TEST(ExecutablePath, NamesTheRunningProgram) {
    const std::string exe = core::fs::executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_EQ(fs::path(exe).filename(), "core_tests");
    EXPECT_TRUE(fs::is_regular_file(exe));
}

TEST(CurrentDirectory, ADeletedFolderKeepsThePathItWasStartedIn) {
    const std::string before = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "tegoplet-cwd-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    ASSERT_EQ(::chdir(pattern.c_str()), 0);
    EXPECT_EQ(core::fs::currentDirectory(), pattern);
    ASSERT_EQ(::rmdir(pattern.c_str()), 0);
    const char* pwd = std::getenv("PWD");
    const std::string savedPwd = pwd ? pwd : "";
    for (const char* shellSays : {pattern.c_str(), "/somewhere/else", ""}) {
        SCOPED_TRACE(shellSays);
        if (*shellSays)
            ::setenv("PWD", shellSays, 1);
        else
            ::unsetenv("PWD");
        EXPECT_EQ(core::fs::currentDirectory(), pattern);
    }
    ::setenv("PWD", savedPwd.c_str(), 1);
    ASSERT_EQ(::chdir(before.c_str()), 0);
}

} // namespace
