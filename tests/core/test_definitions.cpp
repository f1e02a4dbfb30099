/*
 * Checks how a definition is taken from the opening lines of a description, from a text or from a
 * file, and how names are compared without regard to case. The functions work on Windows-1251
 * bytes, so the Russian literals, which are UTF-8 here, pass through cp() on the way in and in
 * what is expected.
 */
#include "core/Cp1251.h"
#include "core/Definitions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

std::string cp(const std::string& utf8) { return core::cp1251::encodeFromUtf8(utf8); }

} // namespace

TEST(Definitions, TheOpeningLinesOfADescription) {
    struct Row {
        std::string description;
        std::string definition;
    };
    // Joining stops at the first line without the four spaces: in the third row "  раздел" has two
    // and is left out, and an indented line after a heading is not picked up again.
    const Row rows[] = {
        {"a — ссылка\r\n\r\nНазначение\r\n  Текст", "a — ссылка"},
        // Lines that go on with it are indented by four spaces, whatever the line breaks.
        {"inset — расстояния от краёв\r\n    позиционированного элемента\r\n\r\nНазначение",
         "inset — расстояния от краёв позиционированного элемента"},
        {"x — один\n    два\r    три\n  раздел", "x — один два три"},
        {"x — один\r\nНазначение\r\n    не продолжение", "x — один"},
        {"x — один  \r\n", "x — один"},
        {"x", "x"},
        {"", ""},
        {"\r\nx", ""},
        {"  x — с отступом", "x — с отступом"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(core::lib::definitionOf(cp(row.description)), cp(row.definition))
            << row.description;
}

TEST(Definitions, ALongDefinitionIsCutAtASpace) {
    std::string words;
    // The length is counted in UTF-8, where "слово " takes 11 bytes against 6 once encoded, so
    // twice the limit still leaves about 1.09 times the limit to cut.
    while (words.size() < 2 * core::lib::kDefinitionMost)
        words += "слово ";
    const std::string definition = core::lib::definitionOf(cp(words));
    // The 3 is for the dots, which come on top of the limit.
    EXPECT_LE(definition.size(), core::lib::kDefinitionMost + 3);
    EXPECT_TRUE(definition.ends_with(cp("слово...")));
}

TEST(Definitions, AFileThatCannotBeReadHasNone) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("definitions-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "a.txt").string();
    std::ofstream(file, std::ios::binary) << cp("a — ссылка\r\n    на страницу\r\n\r\nНазначение");
    EXPECT_EQ(core::lib::readDefinition(file), cp("a — ссылка на страницу"));
    EXPECT_EQ(core::lib::readDefinition((folder / "missing.txt").string()), "");
    EXPECT_EQ(core::lib::readDefinition(folder.string()), ""); // a folder
    std::filesystem::remove_all(folder);
}

TEST(Definitions, NamesMatchWithoutRegardToCase) {
    EXPECT_TRUE(core::lib::sameLetters(cp("Таблица"), cp("тАБЛИЦА")));
    EXPECT_TRUE(core::lib::sameLetters("Align-Items", "align-items"));
    EXPECT_FALSE(core::lib::sameLetters("align", "align-items"));
    EXPECT_TRUE(core::lib::startsWithLetters("align-items", "AL"));
    EXPECT_TRUE(core::lib::startsWithLetters("a", ""));
    EXPECT_FALSE(core::lib::startsWithLetters("a", "ab"));
    EXPECT_FALSE(core::lib::startsWithLetters(cp("ёлка"), cp("е")));
}
