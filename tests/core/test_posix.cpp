#include "core/Posix.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int openNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(Fd, ClosesOnceWhereverItsOwnershipEnds) {
    int kept = -1;
    try {
        core::Fd fd(openNull());
        kept = fd.get();
        ASSERT_TRUE(isOpen(kept));
        throw std::runtime_error("a step in between fails");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(isOpen(kept));

    core::Fd first(openNull());
    const int moved = first.get();
    core::Fd second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), moved);
    core::Fd third(openNull());
    const int replaced = third.get();
    third = std::move(second);
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_EQ(third.get(), moved);

    const int released = third.release();
    EXPECT_FALSE(third);
    third.reset();
    EXPECT_TRUE(isOpen(released));
    ::close(released);
    EXPECT_FALSE(core::Fd());
    EXPECT_FALSE(core::Fd(-1));
}

class Listing : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tegoplet-posix-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directory(folder + "/sub");
        std::FILE* f = std::fopen((folder + "/file.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::set<std::string> names(core::Dir& dir) {
        std::set<std::string> out;
        while (const dirent* e = dir.next())
            out.insert(e->d_name);
        return out;
    }

    std::string folder;
};

TEST_F(Listing, ReadsEveryEntryByPathOrByAnOpenFolder) {
    const std::set<std::string> all{".", "..", "file.txt", "sub"};
    core::Dir byPath(folder.c_str());
    ASSERT_TRUE(byPath);
    EXPECT_EQ(names(byPath), all);
    EXPECT_EQ(byPath.next(), nullptr);

    int taken = -1;
    {
        core::Fd open(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        taken = open.get();
        core::Dir byFd(std::move(open));
        ASSERT_TRUE(byFd);
        EXPECT_EQ(names(byFd), all);
        EXPECT_TRUE(isOpen(taken));
    }
    EXPECT_FALSE(isOpen(taken));
}

TEST_F(Listing, AFolderThatCannotBeListedHasNoEntriesAndLeavesNothingOpen) {
    core::Dir missing((folder + "/missing").c_str());
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.next(), nullptr);

    core::Dir notAFolder((folder + "/file.txt").c_str());
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(notAFolder);

    // A descriptor of a file is no folder to list; it is closed all the same.
    core::Fd file(::open((folder + "/file.txt").c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = file.get();
    {
        core::Dir listing(std::move(file));
        EXPECT_FALSE(listing);
    }
    EXPECT_FALSE(isOpen(fd));
    EXPECT_FALSE(core::Dir(core::Fd()));
}

} // namespace
