#include "core/Exceptions.h"
#include "core/LibraryPaths.h"
#include "core/Messages.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

namespace lib = core::lib;

TEST(LibraryPaths, AsTheWindowsSpellThem) {
    const std::string b = "/home/user/lib";
    const std::string table = "TABLE";
    const std::pair<std::string, std::string> rows[] = {
        {lib::tagListPath(b), b + "\\Теги.txt"},
        {lib::tagDescriptionPath(b, table), b + "\\Data\\TABLE.txt"},
        {lib::baseCodePath(b), b + "\\h.txt"},
        {lib::helpPath(b), b + "\\help.txt"},
        {lib::tagSyntaxPath(b), b + "\\Тег.txt"},
        {lib::cssListPath(b), b + "\\CSS.txt"},
        {lib::cssDescriptionPath(b, "color"), b + "\\Data-CSS\\color.txt"},
        {lib::propertiesPath(b), b + "\\Sv.txt"},
        {lib::filtersPath(b), b + "\\Filter.txt"},
        {lib::eventsPath(b), b + "\\Event.txt"},
        {lib::dhtmlDescriptionPath(b, "onclick"), b + "\\Dhtml\\onclick.txt"},
        {lib::tagListAppendPath(b), b + "/Теги.txt"},
        {lib::tagSyntaxAppendPath(b), b + "/Тег.txt"},
        {lib::tagDescriptionWritePath(b, table), b + "/data/TABLE.txt"},
        // Entries go in unchanged: empty, spaced, with separators, in Windows-1251.
        {lib::tagDescriptionPath(b, ""), b + "\\Data\\.txt"},
        {lib::tagDescriptionPath(b, " a b "), b + "\\Data\\ a b .txt"},
        {lib::tagDescriptionPath(b, "a\\b/c"), b + "\\Data\\a\\b/c.txt"},
        {lib::tagDescriptionPath(b, "\xD2\xE0\xE1"), b + "\\Data\\Таб.txt"},
        {lib::tagListPath("/"), "/\\Теги.txt"},
    };
    for (const auto& [built, expected] : rows)
        EXPECT_EQ(built, expected);
}

TEST(Messages, FullStopRule) {
    const std::pair<std::string, std::string> rows[] = {
        {"Cannot open file /x/Data\\TABLE.txt", "Cannot open file /x/Data\\TABLE.txt."},
        {"List index out of bounds (-1)", "List index out of bounds (-1)"},
        {"ends in a dot.", "ends in a dot."},
        {"", ""},
        {"Вопрос?", "Вопрос?."},
        {"a:", "a:."},
        {"a\\", "a\\."},
        {"9", "9."},
        {"Ё", "Ё."},
        {"bang!", "bang!"},
        {"dash-", "dash-"},
        {"quote\"", "quote\""},
        {"space ", "space "},
        {"/", "/."},
        {"中", "中."},
    };
    for (const auto& [message, shown] : rows)
        EXPECT_EQ(core::errorBoxText(message), shown) << message;
}

TEST(Messages, ALongMessageKeepsItsStartAndEnd) {
    const std::string path = "/lib\\Data\\" + std::string(10 << 20, 'x') + "я.txt";
    const std::string shown = core::errorBoxText("Cannot open file " + path);
    EXPECT_EQ(core::utf8::length(shown), core::kErrorBoxCharacters);
    EXPECT_EQ(shown.substr(0, 32), "Cannot open file /lib\\Data\\xxxxx");
    EXPECT_EQ(shown.substr(shown.size() - 8), "xя.txt.");
    EXPECT_NE(shown.find("x…x"), std::string::npos);
    // At the limit nothing is cut; one character past it, the middle gives way.
    const std::string fits(core::kErrorBoxCharacters - 1, 'a');
    EXPECT_EQ(core::errorBoxText(fits), fits + ".");
    for (const std::string& over : {fits + "a", fits + "!", std::string(1500, 'b') + "\xD0\xAF"})
        EXPECT_EQ(core::utf8::length(core::errorBoxText(over)), core::kErrorBoxCharacters) << over;
}

TEST(Messages, ApplicationTitle) {
    const std::pair<std::string, std::string> rows[] = {
        {"C:\\Programs\\EDITOR.EXE", "Editor"},
        {"tag.tool.exe", "tag"},
        {"/usr/bin/tegoplet", "tegoplet"},
        {"/opt/ТЕГОПЛЁТ.bin", "Тегоплёт"},
        {"/opt/.hidden", ""},
    };
    for (const auto& [exe, title] : rows)
        EXPECT_EQ(core::applicationTitle(exe), title) << exe;
}

TEST(Exceptions, AppendMessagesByCode) {
    const std::pair<int, std::string> rows[] = {
        {2, "File not found"},
        {3, "Invalid filename"},
        {4, "Too many open files"},
        {5, "File access denied"},
        {100, "Read beyond end of file"},
        {101, "Disk full"},
        {106, "Invalid numeric input"},
        {32, "I/O error 32"},
        {112, "I/O error 112"},
    };
    for (const auto& [code, message] : rows) {
        core::EInOutError e(code);
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.code(), code);
    }
    EXPECT_EQ(core::listIndexOutOfBounds(-1).message(), "List index out of bounds (-1)");
    EXPECT_EQ(core::cannotCreate("a/b").message(), "Cannot create file a/b");
}
