// What other users leave in shared folders and what killed runs leave behind, as saves,
// appends and the start meet it: nothing found lying about is trusted, only what a run's own
// record names, and only while the file named is still the one that run made or in a state
// that it could have left.
#include "FaultTool.h"

#include <cerrno>
#include <pwd.h>
#include <random>

using namespace faults;

namespace {

class Untrusted : public SaveFaults {
protected:
    std::vector<std::string> namesIn(const std::string& folder) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string keptNotice(const std::string& file, bool replaced, const std::string& kept) {
        return "Сохранение в файл " + file + " было прервано, а потом файл " +
               (replaced ? "удалили или заменили другим" : "изменила другая программа") +
               ". Файл оставлен как есть; текст, который был в нём до прерванного сохранения, "
               "записан в " +
               kept + "\n";
    }
};

// Another user (65534) plants in a sticky folder open to all what an earlier version would
// have taken for a save's leftovers, and links to the saver's own files. Whoever saves there,
// root or another user, writes nowhere but the file named, and no planted name is touched.
TEST_F(Untrusted, WhatAnotherUserPlantsInASharedFolderNeverMakesASaveWriteElsewhere) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as three users";
    struct Row {
        const char* what;
        uid_t saver;
    };
    int n = 0;
    for (const Row& row : {Row{"root saves", 0}, Row{"another user saves", kOther}}) {
        SCOPED_TRACE(row.what);
        const std::string tag = std::to_string(n++);
        const std::string shared = at("shared-" + tag), home = at("home-" + tag);
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        fs::create_directory(home);
        const std::string victim = home + "/.bashrc", own = home + "/own.htm";
        overwrite(victim, "mine\n");
        overwrite(own, "own");
        Options o;
        o.state = at("state-" + tag);
        fs::create_directory(o.state);
        for (const std::string& p : {home, victim, own, o.state})
            ASSERT_EQ(::chown(p.c_str(), row.saver, row.saver), 0);
        if (row.saver != 0)
            o.user = row.saver;

        const struct stat v = statOf(victim);
        const std::string header = "Tegoplet backup\n" + std::to_string(v.st_dev) + " " +
                                   std::to_string(v.st_ino) + " 5\n" + victim +
                                   std::string(1, '\0');
        const std::vector<std::pair<std::string, std::string>> files = {
            {".tegoplet-0123456789ab.backup", header + "EVIL!"},
            {".tegoplet-0123456789abcdef.backup", header + "EVIL!"},
            {".tegoplet-0123456789abcdef", "EVIL!"},
            {"save-0123456789abcdef", "EVIL!"},
        };
        const std::vector<std::pair<std::string, std::string>> links = {{"page.htm", victim},
                                                                        {"home", home}};
        for (const auto& [name, bytes] : files) {
            overwrite(shared + "/" + name, bytes);
            ASSERT_EQ(::chown((shared + "/" + name).c_str(), kNobody, kNobody), 0);
        }
        for (const auto& [name, to] : links) {
            fs::create_symlink(to, shared + "/" + name);
            ASSERT_EQ(::lchown((shared + "/" + name).c_str(), kNobody, kNobody), 0);
        }
        // A link the saver made there is the saver's to follow.
        fs::create_symlink(own, shared + "/own.htm");
        ASSERT_EQ(::lchown((shared + "/own.htm").c_str(), row.saver, row.saver), 0);

        EXPECT_EQ(save(shared + "/new.htm", "new", o).out, "");
        EXPECT_EQ(save(shared + "/own.htm", "own, saved", o).out, "");
        for (const std::string& through : {shared + "/page.htm", shared + "/home/.bashrc"}) {
            EXPECT_EQ(save(through, "x", o).out, "Cannot create file " + through);
            EXPECT_EQ(append(through, "x", o).out, "File access denied");
        }
        EXPECT_EQ(start(o).out, "");

        EXPECT_EQ(bytesOf(victim), "mine\n");
        EXPECT_EQ(bytesOf(shared + "/new.htm"), "new");
        EXPECT_EQ(bytesOf(own), "own, saved");
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(bytesOf(shared + "/" + name), bytes) << name;
        for (const auto& [name, to] : links)
            EXPECT_EQ(fs::read_symlink(shared + "/" + name), to) << name;
        EXPECT_EQ(namesIn(shared).size(), files.size() + links.size() + 2);
    }
}

// A state folder that is not the user's own and closed to others might hold what anyone put
// there: the start settles nothing in it and says so, saves and appends refuse to use it and
// name it, and once it is put right the start settles what was waiting in it.
TEST_F(Untrusted, AStateFolderThatIsNotTheUsersOwnIsNeitherUsedNorTrusted) {
    enum Fault { OpenToOthers, ALink, AnotherUsers, AFile };
    struct Row {
        const char* what;
        Fault fault;
    };
    const Row rows[] = {
        {"open to others", OpenToOthers},
        {"a link to the user's own folder", ALink},
        {"another user's", AnotherUsers},
        {"a file", AFile},
    };
    const std::string old(3 * 4096, 'o'), fresh(6 * 4096, 'n'), mix = fresh.substr(0, 4 * 4096);
    const std::vector<std::pair<const char*, std::string>> known = {
        {"old", old}, {"new", fresh}, {"a mix", mix}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.fault == AnotherUsers && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << row.what << ": needs root, to give the folder away\n";
            continue;
        }
        const std::string tag = std::to_string(n++);
        Options o;
        o.state = at("state-" + tag);
        const std::string folder = o.state + "/tegoplet", aside = at("aside-" + tag);
        const std::string file = at("page-" + tag + ".htm"), list = at("list-" + tag + ".txt");
        overwrite(file, old);
        ASSERT_EQ(::link(file.c_str(), (file + ".link").c_str()), 0);
        overwrite(list, "a\r\n");
        // A save in place killed halfway leaves its record and backup in the folder.
        if (row.fault != AFile) {
            Options killed = o;
            killed.toolOptions = {"die-past", std::to_string(mix.size())};
            save(file, fresh, killed);
            ASSERT_EQ(which(bytesOf(file), known), "a mix");
        }
        switch (row.fault) {
        case OpenToOthers:
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
            break;
        case ALink:
            fs::rename(folder, aside);
            fs::create_symlink(aside, folder);
            break;
        case AnotherUsers:
            ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
            break;
        case AFile:
            fs::create_directories(o.state);
            overwrite(folder, "");
            break;
        }

        const std::string refused = "Cannot create file " + folder;
        const Outcome started = start(o);
        EXPECT_EQ(started.out.rfind("Папка " + folder + " — не ваша закрытая папка", 0), 0u)
            << started.out;
        EXPECT_EQ(which(bytesOf(file), known), row.fault == AFile ? "old" : "a mix");
        EXPECT_EQ(save(file, "x", o).out, refused);
        EXPECT_EQ(save(at("new-" + tag + ".htm"), "x", o).out, refused);
        EXPECT_EQ(append(list, "x", o).out, refused);
        EXPECT_EQ(bytesOf(list), "a\r\n");
        EXPECT_FALSE(fs::exists(at("new-" + tag + ".htm")));

        switch (row.fault) {
        case OpenToOthers:
            ::chmod(folder.c_str(), 0700);
            break;
        case ALink:
            fs::remove(folder);
            fs::rename(aside, folder);
            break;
        case AnotherUsers:
            ::chown(folder.c_str(), 0, 0);
            break;
        case AFile:
            fs::remove(folder);
            break;
        }
        EXPECT_EQ(start(o).out, "");
        EXPECT_EQ(which(bytesOf(file), known), "old");
        EXPECT_EQ(save(file, "saved", o).out, "");
        EXPECT_EQ(bytesOf(file + ".link"), "saved");
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
    }
}

// An append of a large entry (the 128-byte buffer goes out some two thousand times) killed
// at random moments, again and again: after the next start, or the next append to the same
// file, the file holds its old bytes or the old bytes and the whole entry.
TEST_F(Untrusted, KilledAppendsLeaveTheOldBytesOrTheWholeEntry) {
    const std::string list = at("Теги.txt"), old = "a\r\n\r\nb\r\n";
    std::string entry;
    for (int i = 0; entry.size() < 262 * 1024; ++i)
        entry += "<tag" + std::to_string(i) + "> ";
    const std::string whole = old + "\r\n" + entry + "\r\n", next = "\r\nnext\r\n";
    const std::vector<std::pair<const char*, std::string>> known = {
        {"old", old},
        {"old and the entry", whole},
        {"old, then the next", old + next},
        {"old and the entry, then the next", whole + next}};
    overwrite(list, old);
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(append(list, entry).out, "");
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begin);
    ASSERT_EQ(which(bytesOf(list), known), "old and the entry");
    std::mt19937 random(7);
    for (bool thenAppend : {false, true}) {
        SCOPED_TRACE(thenAppend ? "then the next append" : "then a start");
        int cut = 0;
        for (int kill = 0; kill < 40; ++kill) {
            overwrite(list, old);
            Options killed;
            killed.killAfter = std::chrono::microseconds(
                std::uniform_int_distribution<long>(0, took.count() * 6 / 5)(random));
            append(list, entry, killed);
            const std::string left = which(bytesOf(list), known);
            cut += left != "old" && left != "old and the entry";
            if (thenAppend) {
                ASSERT_EQ(append(list, "next").out, "");
                const std::string now = which(bytesOf(list), known);
                ASSERT_TRUE(now == "old, then the next" ||
                            now == "old and the entry, then the next")
                    << "kill " << kill << ": " << now;
            } else {
                ASSERT_EQ(start().out, "");
                const std::string now = which(bytesOf(list), known);
                ASSERT_TRUE(now == "old" || now == "old and the entry")
                    << "kill " << kill << ": " << now;
            }
            ASSERT_EQ(namesIn(state + "/tegoplet"), std::vector<std::string>{}) << "kill " << kill;
        }
        std::cout << (thenAppend ? "then the next append: " : "then a start: ") << cut
                  << " of 40 kills left part of the entry, which was cut back\n";
    }
}

// A save in place killed halfway, then the file is changed by another program before the
// next start: the start overwrites nothing, puts the old bytes beside the file under a name
// the user sees (never over one already there) and says where.
TEST_F(Untrusted, AFileChangedAfterItsSaveWasKilledIsKeptWithTheOldBytesBesideIt) {
    const std::string old(3 * 4096 + 10, 'o'), fresh(6 * 4096, 'n');
    const std::string theirs = "43 bytes that another program wrote there.\n";
    int n = 0;
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced by another file" : "written over in place");
        const std::string folder = at("edit-" + std::to_string(n++));
        fs::create_directory(folder);
        const std::string file = folder + "/page.htm";
        for (int round = 1; round <= 2; ++round) {
            overwrite(file, old);
            if (!fs::exists(folder + "/link.htm")) {
                ASSERT_EQ(::link(file.c_str(), (folder + "/link.htm").c_str()), 0);
            }
            Options killed;
            killed.toolOptions = {"die-past", std::to_string(4 * 4096)};
            save(file, fresh, killed);
            if (replaced) {
                overwrite(folder + "/theirs.tmp", theirs);
                fs::rename(folder + "/theirs.tmp", file);
            } else {
                overwrite(file, theirs);
            }
            const std::string kept =
                folder + (round == 1 ? "/page (прежний).htm" : "/page (прежний 2).htm");
            EXPECT_EQ(start().out, keptNotice(file, replaced, kept));
            EXPECT_EQ(bytesOf(file), theirs);
            EXPECT_EQ(bytesOf(kept) == old, true) << kept;
            EXPECT_EQ(statOf(kept).st_mode & 07777, 0600u);
            EXPECT_EQ(namesIn(state + "/tegoplet"), std::vector<std::string>{});
            EXPECT_EQ(start().out, "");
            fs::remove(folder + "/link.htm");
        }
        EXPECT_EQ(bytesOf(folder + "/page (прежний).htm") == old, true);
    }
}

// Where the folder takes no new file, the old bytes go to the state folder instead.
TEST_F(Untrusted, WhereTheFolderTakesNoFileTheOldBytesGoToTheStateFolder) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to save as a user to whom the folder is closed";
    const std::string folder = at("closed"), file = folder + "/page.htm";
    fs::create_directory(folder);
    const std::string old(2 * 4096, 'o');
    overwrite(file, old);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::link(file.c_str(), (folder + "/link.htm").c_str()), 0);
    Options o;
    o.user = kNobody;
    o.state = at("nobody-state");
    fs::create_directory(o.state);
    ASSERT_EQ(::chown(o.state.c_str(), kNobody, kNobody), 0);
    Options killed = o;
    killed.toolOptions = {"die-past", "4096"};
    save(file, std::string(3 * 4096, 'n'), killed);
    overwrite(file, "theirs");
    const std::string kept = o.state + "/tegoplet/page (прежний).htm";
    EXPECT_EQ(start(o).out, keptNotice(file, false, kept));
    EXPECT_EQ(bytesOf(file), "theirs");
    EXPECT_EQ(bytesOf(kept) == old, true);
    EXPECT_EQ(namesIn(o.state + "/tegoplet"), std::vector<std::string>{"page (прежний).htm"});
}

// On a file system without unnamed temporary files a killed save leaves a named one; the
// next start finds it through its record, wherever it lies, and takes it away.
TEST_F(Untrusted, TemporaryFilesOfKilledSavesAreTakenAwayAtTheStart) {
    struct Row {
        const char* what;
        bool exists;
    };
    for (const Row& row : {Row{"replacing a file", true}, Row{"a new file", false}}) {
        SCOPED_TRACE(row.what);
        const std::string folder = at(row.exists ? "replacing" : "new");
        fs::create_directory(folder);
        const std::string file = folder + "/page.htm";
        if (row.exists)
            overwrite(file, "old");
        Outcome r = save(file, std::string(100000, 'n'), {}, true, 1);
        EXPECT_TRUE(r.killed);
        EXPECT_EQ(namesIn(folder).size(), row.exists ? 2u : 1u);
        EXPECT_EQ(start().out, "");
        EXPECT_EQ(namesIn(folder),
                  row.exists ? std::vector<std::string>{"page.htm"} : std::vector<std::string>{});
        EXPECT_EQ(namesIn(state + "/tegoplet"), std::vector<std::string>{});
        if (row.exists) {
            EXPECT_EQ(bytesOf(file), "old");
        }
    }
}

// Where a file system cannot reserve room (FUSE, many NFS servers), a save in place goes on
// once its backup is synced.
TEST_F(Untrusted, AFileSystemThatCannotReserveRoomStillSavesInPlace) {
    const std::string file = at("page.htm"), link = at("link.htm");
    for (int error : {EOPNOTSUPP, ENOSYS, EINVAL}) {
        SCOPED_TRACE(error);
        fs::remove(link);
        overwrite(file, std::string(9000, 'o'));
        ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
        static int answer;
        answer = error;
        auto noRoom = core::fs::testing::fallocateHook.replace([](int, int, off_t, off_t) {
            errno = answer;
            return -1;
        });
        core::fs::saveFile(file, "new text");
        EXPECT_EQ(bytesOf(file), "new text");
        EXPECT_EQ(bytesOf(link), "new text");
        EXPECT_EQ(leftovers(base), std::vector<std::string>{});
    }
}

// The same on a real FUSE file system that cannot keep the size while reserving room, as
// bindfs answers; where FUSE or bindfs is not to be had, the seam above stands for it.
TEST_F(Untrusted, OnAFuseFileSystemThatCannotReserveRoomASaveInPlaceGoesOn) {
    const std::string source = at("fuse-source"), mount = at("fuse");
    fs::create_directory(source);
    fs::create_directory(mount);
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0 ||
        std::system(("bindfs '" + source + "' '" + mount + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "needs root, /dev/fuse and bindfs (Debian's bindfs) to mount FUSE";
    mounted = mount;
    const std::string old(3 * 4096, 'o'), fresh(5 * 4096 + 3, 'n');
    overwrite(mount + "/page.htm", old);
    ASSERT_EQ(::link((mount + "/page.htm").c_str(), (mount + "/link.htm").c_str()), 0);
    overwrite(mount + "/alone.htm", old);
    EXPECT_EQ(save(mount + "/page.htm", fresh).out, "");
    EXPECT_EQ(save(mount + "/alone.htm", fresh).out, "");
    EXPECT_EQ(save(mount + "/new.htm", "new").out, "");
    // Read below the mount: FUSE keeps each name of a file in a cache of its own.
    EXPECT_EQ(bytesOf(source + "/page.htm") == fresh, true);
    EXPECT_EQ(bytesOf(source + "/link.htm") == fresh, true);
    EXPECT_EQ(bytesOf(source + "/alone.htm") == fresh, true);
    EXPECT_EQ(namesIn(source),
              (std::vector<std::string>{"alone.htm", "link.htm", "new.htm", "page.htm"}));
    EXPECT_EQ(namesIn(state + "/tegoplet"), std::vector<std::string>{});
}

// With no home folder at all there is no state folder: the text that a session end would
// keep cannot be, and the message says where it was to go.
TEST_F(Untrusted, WithoutAHomeTheKeptTextsMessageSaysWhereItWasToGo) {
    constexpr uid_t kNoOne = 54321;
    if (::geteuid() != 0 || ::getpwuid(kNoOne) != nullptr)
        GTEST_SKIP() << "needs root and a user id that no account has";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::unsetenv("HOME");
        ::unsetenv("XDG_STATE_HOME");
        std::string message = "no failure";
        if (::setgid(kNoOne) == 0 && ::setuid(kNoOne) == 0) {
            try {
                core::fs::newKeptTextPath();
            } catch (const core::Exception& e) {
                message = e.message();
            }
        }
        (void)!::write(out[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(message.rfind("Cannot create file $HOME/.local/state/tegoplet/unsaved-", 0), 0u)
        << message;
}

} // namespace
