#include "core/LibraryPaths.h"
#include "core/Resolver.h"
#include "core/Utf8.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using core::fs::Lookup;
using core::fs::resolve;

namespace {

class Resolver : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tegoplet-resolver-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
    }
    void TearDown() override { fs::remove_all(base); }

    // Creates base/rel with its folders; rel ends in "/" for a folder alone.
    void make(const std::string& rel) {
        fs::path p = fs::path(base) / rel;
        if (rel.back() == '/') {
            fs::create_directories(p);
            return;
        }
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    std::string base;
};

TEST_F(Resolver, FindsFilesWithoutRegardToCaseAndSeparators) {
    struct Row {
        std::vector<std::string> onDisk;
        std::string suffix; // appended to the base directory
        std::string found;  // relative to it
    };
    const Row rows[] = {
        {{"ТЕГИ.TXT"}, "\\Теги.txt", "ТЕГИ.TXT"},
        {{"ТЕГИ.TXT"}, "/Теги.txt", "ТЕГИ.TXT"},
        {{"ёжЎ.txt"}, "\\ЁЖў.TXT", "ёжЎ.txt"},
        // "data" and "Data" are one folder.
        {{"Data/TABLE.txt"}, "/data/TABLE.txt", "Data/TABLE.txt"},
        {{"Data/TABLE.txt"}, "\\DATA\\table.Txt", "Data/TABLE.txt"},
        // Runs of separators count as one.
        {{"Data/TABLE.txt"}, "\\\\Data//\\/TABLE.txt", "Data/TABLE.txt"},
        // A separator inside an entry names a subfolder.
        {{"Data/a/b.txt"}, "\\Data\\a\\b.txt", "Data/a/b.txt"},
        {{"Data/a/b.txt"}, "\\Data\\A/B.txt", "Data/a/b.txt"},
        // The exact name wins; among case variants the smallest name, always the same one.
        {{"Data/abc.txt", "Data/ABC.txt", "Data/Abc.txt"}, "\\Data\\Abc.txt", "Data/Abc.txt"},
        {{"Data/abc.txt", "Data/ABC.txt", "Data/Abc.txt"}, "\\Data\\aBc.txt", "Data/ABC.txt"},
        {{"Data/", "DATA/x.txt"}, "\\data\\x.txt", "DATA/x.txt"},
        // A folder the system would refuse, present as written, is walked as it is.
        {{"C:lib/h.txt"}, "/C:lib\\h.txt", "C:lib/h.txt"},
        {{"Data/h.txt"}, "\\Data\\..\\Data\\.\\H.TXT", "Data/../Data/./h.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.suffix);
        fs::remove_all(base);
        fs::create_directory(base);
        for (const std::string& f : row.onDisk)
            make(f);
        const core::fs::Resolved r = resolve(base + row.suffix);
        EXPECT_EQ(r.status, Lookup::Found);
        EXPECT_EQ(r.native, base + "/" + row.found);
    }
}

TEST_F(Resolver, LibraryPathsAsBuiltFindTheirFiles) {
    make("Data/таб.txt");
    make("Data/.txt");
    make("теги.txt");
    const std::pair<std::string, std::string> rows[] = {
        {core::lib::tagDescriptionPath(base, "\xD2\xC0\xC1"), "Data/таб.txt"}, // "ТАБ"
        {core::lib::tagDescriptionWritePath(base, "\xF2\xe0\xe1"), "Data/таб.txt"},
        {core::lib::tagDescriptionPath(base, ""), "Data/.txt"}, // the empty entry
        {core::lib::tagListPath(base), "теги.txt"},
        {core::lib::tagListAppendPath(base), "теги.txt"},
    };
    for (const auto& [path, found] : rows) {
        SCOPED_TRACE(path);
        const core::fs::Resolved r = resolve(path);
        EXPECT_EQ(r.status, Lookup::Found);
        EXPECT_EQ(r.native, base + "/" + found);
    }
}

TEST_F(Resolver, BaseAtTheRootGivesADoubledSeparator) {
    make("Data/TABLE.txt");
    // The base "/" and the reading windows' "\" in front of every name; the temporary folder
    // stands for the rest of the way down.
    std::string path = "/";
    for (const fs::path& part : fs::path(base).relative_path())
        path += "\\" + part.string();
    path += "\\Data\\table.txt";
    const core::fs::Resolved r = resolve(path);
    EXPECT_EQ(r.status, Lookup::Found);
    EXPECT_EQ(r.native, base + "/Data/TABLE.txt");
    EXPECT_EQ(resolve("/").status, Lookup::Found);
    EXPECT_EQ(resolve("\\\\").native, "/");
}

TEST_F(Resolver, MissingFileKeepsTheNameAsWritten) {
    make("Data/");
    make("h.txt");
    struct Row {
        std::string suffix;
        Lookup status;
        std::string native; // relative to the base, for MissingFile
    };
    const Row rows[] = {
        {"/data/New Tag.txt", Lookup::MissingFile, "Data/New Tag.txt"},
        {"\\DATA\\\\Ёж.txt", Lookup::MissingFile, "Data/Ёж.txt"},
        {"\\Nope\\x.txt", Lookup::MissingFolder, ""},
        {"\\Data\\a\\b.txt", Lookup::MissingFolder, ""},
        {"\\h.txt\\x.txt", Lookup::MissingFolder, ""}, // a file where a folder should be
        {"\\Nope\\", Lookup::MissingFolder, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.suffix);
        const core::fs::Resolved r = resolve(base + row.suffix);
        EXPECT_EQ(r.status, row.status);
        if (row.status == Lookup::MissingFile) {
            EXPECT_EQ(r.native, base + "/" + row.native);
        }
    }
}

TEST_F(Resolver, RefusesNamesWindowsRefuses) {
    make("Data/");
    for (std::string bad : {"<", ">", ":", "\"", "|", "?", "*", "\x01", "\x1f", "\t"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(resolve(base + "\\Data\\a" + bad + "b.txt").status, Lookup::Refused);
        EXPECT_EQ(resolve(base + "\\Data\\a" + bad + "b\\c.txt").status, Lookup::Refused);
    }
    // Even a file that exists under such a name is not found: the last name is always checked.
    make("Data/a:b.txt");
    EXPECT_EQ(resolve(base + "\\Data\\a:b.txt").status, Lookup::Refused);
    EXPECT_EQ(resolve(base + "\\Data\\a" + std::string(1, '\0') + ".txt").status, Lookup::Refused);
    EXPECT_FALSE(core::fs::isRefusedInName(U' '));
    EXPECT_FALSE(core::fs::isRefusedInName(U'ё'));
}

TEST_F(Resolver, AtMost259Characters) {
    // Counted in characters: Cyrillic takes two bytes a character, names stay under 255 bytes.
    std::string path = base;
    std::string rel;
    while (core::utf8::length(path) + 1 + 100 + 6 < core::fs::kMaxPathLength) {
        path += "\\" + std::string(100, 'd');
        rel += std::string(100, 'd') + "/";
    }
    std::string name;
    while (core::utf8::length(path) + 1 + core::utf8::length(name) + 4 < 259)
        name += "ж";
    path += "\\" + name + ".txt";
    ASSERT_EQ(core::utf8::length(path), 259u);
    make(rel + name + ".txt");
    make(rel + name + "ж.txt");
    EXPECT_EQ(resolve(path).status, Lookup::Found);
    const std::string longer = path.substr(0, path.size() - 4) + "ж.txt";
    ASSERT_EQ(core::utf8::length(longer), 260u);
    EXPECT_EQ(resolve(longer).status, Lookup::TooLong);
}

} // namespace
