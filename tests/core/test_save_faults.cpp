// Faults met by saves and appends run as processes of their own: killed at random moments,
// under a size limit, on a full file system, as another user in shared folders. Whatever
// happens, a file holds all its old bytes or all its new ones, keeps its owner and links,
// and nothing of the save stays behind once the next save or start has run.
#include "FaultTool.h"

#include "core/Exceptions.h"
#include "core/FileOps.h"
#include "core/FileOpsTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/xattr.h>

using namespace faults;

namespace {

TEST_F(SaveFaults, AnotherUsersWritableFileInASharedFolderKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give a file to another user and save it as a third";
    struct Row {
        const char* what;
        mode_t folderMode;
    };
    for (const Row& row : {Row{"sticky, as /tmp", 01777}, Row{"shared with set-group-id", 02777}}) {
        SCOPED_TRACE(row.what);
        const std::string folder =
            at(row.what[0] == 's' && row.what[1] == 't' ? "sticky" : "setgid");
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, kOther), 0);
        ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
        const std::string file = folder + "/page.htm";
        overwrite(file, "old");
        ASSERT_EQ(::chown(file.c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);

        Options asNobody;
        asNobody.user = kNobody;
        Outcome r = save(file, "new text", asNobody);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(bytesOf(file), "new text");
        struct stat st = statOf(file);
        EXPECT_EQ(st.st_uid, kOther);
        EXPECT_EQ(st.st_gid, kOther);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
    }
}

TEST_F(SaveFaults, AFolderThatTakesNoFileHasTheBackupInTheStateFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to save as a user to whom the folder is closed";
    const std::string folder = at("closed");
    fs::create_directory(folder);
    const std::string file = folder + "/page.htm";
    overwrite(file, std::string(5000, 'o'));
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    Options asNobody;
    asNobody.user = kNobody;
    asNobody.state = at("nobody-state");
    fs::create_directory(asNobody.state);
    ASSERT_EQ(::chown(asNobody.state.c_str(), kNobody, kNobody), 0);

    Outcome r = save(file, "new", asNobody);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(bytesOf(file), "new");
    EXPECT_EQ(statOf(file).st_uid, 0u);
    EXPECT_TRUE(fs::is_directory(asNobody.state + "/tegoplet"));
    EXPECT_TRUE(fs::is_empty(asNobody.state + "/tegoplet"));
    // Without a state folder nothing can be written down or made safe, so the file is not
    // touched, and the message names the folder.
    asNobody.state = at("nowhere/no");
    r = save(file, "newer", asNobody);
    EXPECT_EQ(r.out, "Cannot create file " + at("nowhere/no/tegoplet"));
    EXPECT_EQ(bytesOf(file), "new");
}

TEST_F(SaveFaults, LinksAttributesAndAclsStay) {
    struct Row {
        const char* what;
        bool hardLink;
        bool attribute;
        bool acl;
    };
    for (const Row& row :
         {Row{"hard link", true, false, false}, Row{"extended attribute", false, true, false},
          Row{"ACL", false, false, true}, Row{"all three", true, true, true}}) {
        SCOPED_TRACE(row.what);
        const std::string file = at("page.htm"), link = at("other name.htm");
        fs::remove(file);
        fs::remove(link);
        overwrite(file, "old");
        ::chmod(file.c_str(), 0640);
        if (row.hardLink) {
            ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
        }
        const std::string note = "сохранить";
        if (row.attribute &&
            ::setxattr(file.c_str(), "user.note", note.data(), note.size(), 0) != 0)
            GTEST_SKIP() << "this file system keeps no extended attributes";
        // An ACL as the system stores it: owner rw, user 65534 rw, group r, mask rw, others none.
        const unsigned char acl[] = {2,    0, 0, 0,                          // version
                                     1,    0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // owner
                                     2,    0, 6, 0, 0xFE, 0xFF, 0,    0,     // 65534
                                     4,    0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // group
                                     0x10, 0, 6, 0, 0xFF, 0xFF, 0xFF, 0xFF,  // mask
                                     0x20, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}; // others
        if (row.acl && ::setxattr(file.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
            GTEST_SKIP() << "this file system keeps no ACLs";
        const struct stat before = statOf(file);

        Outcome r = save(file, "new");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(bytesOf(file), "new");
        const struct stat after = statOf(file);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        if (row.hardLink) {
            EXPECT_EQ(bytesOf(link), "new");
            EXPECT_EQ(statOf(link).st_ino, after.st_ino);
        }
        char value[256];
        if (row.attribute) {
            ssize_t n = ::getxattr(file.c_str(), "user.note", value, sizeof value);
            EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), note);
        }
        if (row.acl) {
            ssize_t n = ::getxattr(file.c_str(), "system.posix_acl_access", value, sizeof value);
            EXPECT_EQ(std::string(value, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
                      std::string(reinterpret_cast<const char*>(acl), sizeof acl));
        }
        EXPECT_EQ(leftovers(base), std::vector<std::string>{});
    }
}

// Saves that cannot be had leave the old bytes whole and nothing behind, on both paths: the
// rename of a new file, and the write in place (here for a file with a second link).
TEST_F(SaveFaults, NoRoomLeavesTheOldFileWhole) {
    struct Row {
        const char* what;
        bool fullFileSystem; // else a size limit
        bool inPlace;
        bool roomReservation;
    };
    const Row rows[] = {
        {"size limit, rename", false, false, true},
        {"size limit, in place", false, true, true},
        {"full file system, rename", true, false, true},
        {"full file system, in place", true, true, true},
        // Where room cannot be claimed first, the write itself fails, and the old bytes go back.
        {"full file system without room reservation, in place", true, true, false},
    };
    const std::string old(10000, 'o'), fresh(300 * 1024, 'n');
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string folder = at("case-" + std::to_string(n++));
        if (row.fullFileSystem) {
            if (::geteuid() != 0 || !mountFull(folder, "256k")) {
                std::cout << "[  SKIPPED ] " << row.what
                          << ": needs root to mount a small file system\n";
                continue;
            }
        } else {
            fs::create_directory(folder);
        }
        const std::string file = folder + "/page.htm";
        overwrite(file, old);
        if (row.inPlace) {
            ASSERT_EQ(::link(file.c_str(), (folder + "/link.htm").c_str()), 0);
        }

        Options o;
        if (!row.fullFileSystem)
            o.sizeLimit = 50 * 1024;
        if (!row.roomReservation)
            o.toolOptions = {"no-fallocate"};
        Outcome r = save(file, fresh, o);
        EXPECT_FALSE(r.killed);
        EXPECT_EQ(r.out, "Stream write error");
        EXPECT_EQ(bytesOf(file), old);
        if (row.inPlace) {
            EXPECT_EQ(bytesOf(folder + "/link.htm"), old);
        }
        EXPECT_EQ(leftovers(folder), std::vector<std::string>{});
        if (!mounted.empty()) {
            ::umount2(mounted.c_str(), MNT_DETACH);
            mounted.clear();
        }
    }
}

// What lies beside a file is never taken for something a save of ours left, whoever made
// it: names like ours, backups with a header that names another file, one held by a lock.
TEST_F(SaveFaults, NamesBesideAFileThatNoRecordNamesAreLeftAlone) {
    const std::string folder = at("docs");
    fs::create_directory(folder);
    const std::string victim = at("victim.txt");
    overwrite(victim, "mine");
    const struct stat v = statOf(victim);
    // The header the backups of an earlier version had, naming the victim by its identity.
    const std::string header = "Tegoplet backup\n" + std::to_string(v.st_dev) + " " +
                               std::to_string(v.st_ino) + " 5\n" + victim + std::string(1, '\0');
    const std::vector<std::pair<std::string, std::string>> planted = {
        {".tegoplet-0123456789ab", "left"},
        {".tegoplet-0123456789abcdef", "left"},
        {".tegoplet-notmine", "left"},
        {".tegoplet-0123456789ad.backup", header + "EVIL!"},
        {".tegoplet-0123456789abcdef.backup", header + "EVIL!"},
    };
    for (const auto& [name, bytes] : planted)
        overwrite(folder + "/" + name, bytes);
    // One held as a live save of another instance would hold it.
    int held = ::open((folder + "/.tegoplet-0123456789ab").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);

    EXPECT_EQ(save(folder + "/page.htm", "new").status, 0);
    ASSERT_EQ(::link((folder + "/page.htm").c_str(), (folder + "/link.htm").c_str()), 0);
    EXPECT_EQ(save(folder + "/page.htm", "in place").status, 0);
    EXPECT_EQ(start().out, "");
    ::close(held);
    for (const auto& [name, bytes] : planted)
        EXPECT_EQ(bytesOf(folder + "/" + name), bytes) << name;
    EXPECT_EQ(bytesOf(victim), "mine");
    EXPECT_EQ(bytesOf(folder + "/link.htm"), "in place");
}

TEST_F(SaveFaults, AppendUnderASizeLimitLeavesNoPartLine) {
    const std::string list = at("Теги.txt");
    overwrite(list, std::string(1000, 'x') + "\r\n");
    Options o;
    o.sizeLimit = 1008;
    Outcome r = runTool({"append", base + "/Теги.txt", "abcdefghij"}, o);
    EXPECT_FALSE(r.killed);
    EXPECT_EQ(r.out, "I/O error 112");
    EXPECT_EQ(bytesOf(list), std::string(1000, 'x') + "\r\n");
}

// Killed at random moments of a save, again and again: the file is old or new at once after
// a rename, and after the start-up restore for a write in place; the next save or the
// restore leaves nothing behind.
TEST_F(SaveFaults, KilledSavesLeaveOldOrNewBytesAndNoDebris) {
    struct Row {
        const char* what;
        bool inPlace;
        bool namedTemp;
        bool closedFolder; // as another user, so the backup goes to the state folder
    };
    const Row rows[] = {
        {"rename of an unnamed new file", false, false, false},
        {"rename of a named new file", false, true, false},
        {"in place", true, false, false},
        {"in place, as a user to whom the folder is closed", true, false, true},
    };
    const std::string old(3 << 20, 'o'), fresh(4 << 20, 'n');
    std::mt19937 random(11);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.closedFolder && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << row.what << ": needs root, to save as another user\n";
            continue;
        }
        const std::string folder = at(std::string("kill-") + (row.inPlace ? "p" : "r") +
                                      (row.namedTemp ? "n" : "") + (row.closedFolder ? "c" : ""));
        fs::create_directory(folder);
        const std::string file = folder + "/page.htm";
        Options o;
        if (row.closedFolder) {
            o.user = kNobody;
            o.state = at("nobody-state");
            fs::create_directories(o.state);
            ASSERT_EQ(::chown(o.state.c_str(), kNobody, kNobody), 0);
        }
        auto reset = [&] {
            overwrite(file, old);
            ::chmod(file.c_str(), 0666);
            if (row.inPlace && !fs::exists(folder + "/link.htm")) {
                ASSERT_EQ(::link(file.c_str(), (folder + "/link.htm").c_str()), 0);
            }
        };
        reset();
        ::chmod(folder.c_str(), row.closedFolder ? 0755 : 0777);
        // How long one save takes, to spread the kills over it.
        auto start = std::chrono::steady_clock::now();
        Outcome whole = save(file, fresh, o, row.namedTemp);
        ASSERT_EQ(whole.status, 0) << whole.out;
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        int mixedBeforeRestore = 0;
        for (int kill = 0; kill < 30; ++kill) {
            reset();
            Options killed = o;
            killed.killAfter = std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, took.count() * 6 / 5)(random));
            save(file, fresh, killed, row.namedTemp);
            std::string now = bytesOf(file);
            if (row.inPlace) {
                mixedBeforeRestore += now != old && now != fresh;
                Options restore = o;
                restore.input.clear();
                if (restore.state.empty())
                    restore.state = state;
                runTool({"restore"}, restore);
                now = bytesOf(file);
            } else {
                // The next save into the folder takes what the killed one left.
                overwrite(at("scratch"), "");
                ASSERT_EQ(save(folder + "/other.htm", "x", o).status, 0);
            }
            ASSERT_TRUE(now == old || now == fresh)
                << "kill " << kill << ": " << now.size() << " bytes, neither old nor new";
            const std::vector<std::string> left = leftovers(folder);
            std::vector<std::string> stateLeft;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(
                     o.state.empty() ? state + "/tegoplet" : o.state + "/tegoplet", ec))
                stateLeft.push_back(e.path().filename().string());
            ASSERT_EQ(left, std::vector<std::string>{}) << "kill " << kill;
            ASSERT_EQ(stateLeft, std::vector<std::string>{}) << "kill " << kill;
            if (row.inPlace) {
                ASSERT_EQ(statOf(folder + "/link.htm").st_ino, statOf(file).st_ino);
            }
        }
        std::cout << row.what << ": " << mixedBeforeRestore
                  << " of 30 kills left a mix that the restore put back\n";
    }
}

// A write in place killed at a known moment: once its backup is synced, halfway through the
// new bytes, once they are all written. The start settles each to old or new bytes.
TEST_F(SaveFaults, TheStartSettlesAWriteInPlaceKilledAtEachStep) {
    const std::string file = at("page.htm"), link = at("link.htm");
    const std::string old(3 * 4096 + 100, 'o'), fresh(6 * 4096 + 7, 'n');
    struct Row {
        const char* what;
        std::vector<std::string> toolOptions;
        bool leftNew;    // what the kill left in the file
        bool settledNew; // what the start leaves
    };
    const Row rows[] = {
        {"after the backup", {"die-at-sync", "1"}, false, false},
        {"halfway through the new bytes", {"die-past", std::to_string(4 * 4096)}, false, false},
        {"after the new bytes", {"die-at-sync", "2"}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove(link);
        overwrite(file, old);
        ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
        Options o;
        o.toolOptions = row.toolOptions;
        Outcome r = save(file, fresh, o);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.out, "");
        const std::vector<std::pair<const char*, std::string>> known = {
            {"old", old}, {"new", fresh}, {"a mix", fresh.substr(0, 4 * 4096)}};
        const char* left = row.leftNew ? "new" : row.toolOptions[0] == "die-past" ? "a mix" : "old";
        EXPECT_EQ(which(bytesOf(file), known), left);
        EXPECT_EQ(leftovers(base).size(), 2u); // the record and the backup, in the state folder
        EXPECT_EQ(start().out, "");
        EXPECT_EQ(which(bytesOf(file), known), row.settledNew ? "new" : "old");
        EXPECT_EQ(which(bytesOf(link), known), row.settledNew ? "new" : "old");
        EXPECT_EQ(leftovers(base), std::vector<std::string>{});
    }
}

} // namespace
