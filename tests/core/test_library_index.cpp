#include "core/Cp1251.h"
#include "core/LibraryIndex.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using core::search::Match;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

std::string cp(const std::string& utf8) { return core::cp1251::encodeFromUtf8(utf8); }

// What a search finds, as "name:kind" in the order given.
std::vector<std::string> found(const core::search::LibraryIndex& index, const std::string& query) {
    static const char* kinds[] = {"name", "start", "part", "summary", "word", "prefix"};
    std::vector<std::string> out;
    for (const core::search::Hit& h : index.find(cp(query)))
        out.push_back(core::cp1251::decodeToUtf8(index.entry(h.entry).name) + ":" +
                      kinds[static_cast<int>(h.match)]);
    return out;
}

class Ranking : public testing::Test {
protected:
    void SetUp() override {
        // In list order; the descriptions are Windows-1251 with CR LF, as in the library.
        const std::pair<const char*, const char*> entries[] = {
            {"td", "td — ячейка таблицы\r\nЯчейка данных, в ней текст или картинка."},
            {"background-color", "background-color — цвет фона\r\nЦвет под содержимым."},
            {"table", "table — таблица: строки и ячейки\r\nАтрибут cellpadding задаёт отступ."},
            {"color", "color — цвет текста\r\nЦвета задаются словом или числом."},
            {"tbody", "tbody — тело таблицы\r\nГруппа строк, ёлочкой не рисуется."},
            {"Ёлка", "Ёлка — проба буквы ё в имени\r\nПустышка."},
            {"caption", "caption — подпись\r\nСтоит сразу после <table> и называет её."},
            {"th", "th — ячейка\r\n    заголовка  \r\nСтоит в строке."},
        };
        for (const auto& [name, description] : entries)
            index.add(cp(name), 0, cp(description));
    }
    core::search::LibraryIndex index;
};

TEST_F(Ranking, NamesComeFirstThenTheTitleThenWholeWordsThenTheirStarts) {
    struct Row {
        const char* query;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        // The name itself, then names that hold it, then descriptions.
        {"table", {"table:name", "caption:word"}},
        {"<TABLE>", {"table:name", "caption:word"}},
        {"</td>", {"td:name"}},
        {"ta", {"table:start", "caption:prefix"}},
        {"color", {"color:name", "background-color:part"}},
        // Each word of the query in a word of the name.
        {"Back col", {"background-color:part"}},
        // Russian words: the title before the rest, a whole word before a word's start.
        {"таблиц", {"td:summary", "table:summary", "tbody:summary"}},
        {"цвет", {"background-color:summary", "color:summary"}},
        {"ЦВЕТА", {"color:word"}},
        {"ячейк", {"td:summary", "table:summary", "th:summary"}},
        // A title wrapped onto an indented line is one.
        {"ячейка заголовка", {"th:summary"}},
        {"стоит", {"caption:word", "th:word"}},
        {"картин", {"td:prefix"}},
        // Every word must be found, in the name or in the description.
        {"цвет фона", {"background-color:summary"}},
        {"цвет подпись", {}},
        {"строк ячейки", {"table:summary"}},
        {"группа строк", {"tbody:word"}},
        // An English word of a Russian text.
        {"cellpad", {"table:prefix"}},
        // With or without ё, in the name and in the text, either way round.
        {"елка", {"Ёлка:name"}},
        {"ёЛКА", {"Ёлка:name"}},
        {"ёлочкой", {"tbody:word"}},
        {"елочк", {"tbody:prefix"}},
        {"задает", {"table:word"}},
        // Nothing to look for.
        {"", {}},
        {"  ", {}},
        {"<>", {}},
        {"zzz", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.query);
        EXPECT_EQ(found(index, r.query), r.expected);
    }
}

TEST_F(Ranking, KeepsTheTitleAndEachEntryOfAListOnce) {
    index.add(cp("td"), 0, cp("again"));
    index.add(cp("td"), 1, "");
    index.add("", 0, cp("нет имени"));
    ASSERT_EQ(index.size(), 9u);
    EXPECT_EQ(index.entry(0).summary, cp("td — ячейка таблицы"));
    EXPECT_EQ(index.entry(7).summary, cp("th — ячейка заголовка"));
    EXPECT_EQ(index.entry(8).list, 1);
    EXPECT_THAT(found(index, "td"), ElementsAre("td:name", "td:name"));
    EXPECT_THAT(found(index, "имени"), ElementsAre("Ёлка:summary"));
    // A NUL ends the text, as the panes show it.
    index.add("nul", 0, std::string("before\0after", 12));
    EXPECT_THAT(found(index, "after"), IsEmpty());
    EXPECT_THAT(found(index, "before"), ElementsAre("nul:summary"));
}

TEST(Folding, CaseAndYoAreFoldedForBothScriptsAndWordsAreRunsOfLetters) {
    EXPECT_EQ(core::search::fold(cp("ЁЖИК Ёж TaBle")), cp("ежик еж table"));
    EXPECT_THAT(core::search::wordsOf(cp("<td class=\"Ёлка_1\">Тёмный-фон, 2px;</td>")),
                ElementsAre("td", "class", cp("елка_1"), cp("темный"), cp("фон"), "2px", "td"));
}

// A part of the library read from its folder, as the windows would find its files.
class ReadingAPart : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tegoplet-index-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base = pattern;
    }
    void TearDown() override { fs::remove_all(base); }

    void write(const std::string& name, const std::string& utf8) const {
        const fs::path p = fs::path(base) / fs::u8path(name);
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << cp(utf8);
    }
    std::string base;
};

TEST_F(ReadingAPart, ReadsEachListWithItsDescriptions) {
    write("Теги.txt", "b\r\n\r\na\r\nnone\r\n../outside\r\nb");
    write("data/A.TXT", "a — ссылка\r\nhref");
    write("data/b.txt", "b — жирный");
    write("outside.txt", "секрет");
    const core::search::LibraryIndex tags = core::search::readPart(base, core::search::Part::Tags);
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags.entry(0).name, "b");
    EXPECT_EQ(tags.entry(0).summary, cp("b — жирный"));
    EXPECT_EQ(tags.entry(1).name, "a");
    EXPECT_THAT(found(tags, "href"), ElementsAre("a:word"));
    // No description: found by name alone; a name that leads out of the folder reads nothing.
    EXPECT_THAT(found(tags, "none"), ElementsAre("none:name"));
    EXPECT_THAT(found(tags, "секрет"), IsEmpty());
    EXPECT_THAT(tags.unreadLists(), IsEmpty());
}

TEST_F(ReadingAPart, DhtmlListsAreNumberedInOrderAndAListThatCannotBeReadIsNoted) {
    write("Sv.txt", "id\r\nonclick");
    write("Event.txt", "onclick");
    write("Dhtml/onclick.txt", "onclick — щелчок");
    const core::search::LibraryIndex dhtml =
        core::search::readPart(base, core::search::Part::Dhtml);
    ASSERT_EQ(dhtml.size(), 3u);
    EXPECT_EQ(dhtml.entry(1).list, 0);
    EXPECT_EQ(dhtml.entry(2).list, 2);
    EXPECT_THAT(found(dhtml, "щелчок"), ElementsAre("onclick:summary", "onclick:summary"));
    EXPECT_THAT(dhtml.unreadLists(), ElementsAre(base + "\\Filter.txt"));
    EXPECT_THAT(core::search::readPart(base, core::search::Part::Css).unreadLists(),
                ElementsAre(base + "\\CSS.txt"));
}

} // namespace
