// Rewrapping with a measure of one pixel a character, so that the cases read as they wrap.
#include "Rewrap.h"

#include <core/Utf8.h>

#include <gtest/gtest.h>

#include <ostream>

namespace {

int characters(std::string_view line) { return static_cast<int>(core::utf8::length(line)); }

std::string wrapped(const std::string& text, int limit) {
    return rewrap::joined(rewrap::rewrap(text, limit, characters));
}

struct Case {
    const char* what;
    int limit;
    const char* before;
    const char* after;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Rewrap : public testing::TestWithParam<Case> {};

TEST_P(Rewrap, WrapsProseAndLeavesCode) {
    const Case& c = GetParam();
    EXPECT_EQ(wrapped(c.before, c.limit), c.after);
    EXPECT_EQ(wrapped(c.after, c.limit), c.after) << "a second run changes the result";
}

// clang-format off
const Case kCases[] = {
    {"a paragraph's lines are joined and filled again, further lines at two", 31,
     "x — y\n\nНазначение\n  Первая строка абзаца\n  и вторая его строка, которая длиннее.\n",
     "x — y\n\nНазначение\n  Первая строка абзаца и вторая\n  его строка, которая длиннее.\n"},
    {"a line after a full stop and a capital starts anew", 40,
     "x — y\n\nНазначение\n  Одно предложение.\n  Другое предложение.\n",
     "x — y\n\nНазначение\n  Одно предложение.\n  Другое предложение.\n"},
    {"an abbreviation's dot before a lower-case word joins", 40,
     "x — y\n\nНазначение\n  Цвета, шрифты и т. д.\n  задаются отдельно.\n",
     "x — y\n\nНазначение\n  Цвета, шрифты и т. д. задаются\n  отдельно.\n"},
    {"an item keeps its name whole, further lines at four", 25,
     "x — y\n\nЗначения\n  auto — браузер выбирает сам размер.\n  none — ничего.\n",
     "x — y\n\nЗначения\n  auto — браузер выбирает\n    сам размер.\n  none — ничего.\n"},
    {"a quoted caption is an item's name however long", 40,
     "x — y\n\nМеню\n  \"Добавить информацию о об теги ,которого тут нет\" — окно добавления.\n",
     "x — y\n\nМеню\n  \"Добавить информацию о об теги ,которого тут нет\" —\n    окно добавления.\n"},
    {"a capitalised name of two words is a sentence", 30,
     "x — y\n\nНазначение\n  Первое значение — по горизонтали, второе — по вертикали.\n",
     "x — y\n\nНазначение\n  Первое значение — по\n  горизонтали, второе — по\n  вертикали.\n"},
    {"a label with its value is an item's name", 36,
     "x — y\n\nВсплытие и отмена\n  Отменяется: да — preventDefault() отменяет действие.\n",
     "x — y\n\nВсплытие и отмена\n  Отменяется: да — preventDefault()\n    отменяет действие.\n"},
    {"items after a colon stay items", 60,
     "x — y\n\nАтрибуты\n  Старые атрибуты:\n  border=\"1\" — рамка;\n  width — ширина.\n",
     "x — y\n\nАтрибуты\n  Старые атрибуты:\n  border=\"1\" — рамка;\n  width — ширина.\n"},
    {"a dash stays with the word before it", 22,
     "x — y\n\nНазначение\n  Строки таблицы собраны — в шапку.\n",
     "x — y\n\nНазначение\n  Строки таблицы\n  собраны — в шапку.\n"},
    {"a one-letter word stays with the word after it", 20,
     "x — y\n\nНазначение\n  Это видно в окне и (у кнопок) так.\n",
     "x — y\n\nНазначение\n  Это видно в окне\n  и (у кнопок) так.\n"},
    {"a tag with attributes is never broken", 24,
     "x — y\n\nНазначение\n  Пишут <a href=\"#\" title=\"t\"> и ссылку.\n",
     "x — y\n\nНазначение\n  Пишут\n  <a href=\"#\" title=\"t\">\n  и ссылку.\n"},
    {"a text lined up in a column under its name becomes an item", 40,
     "x — y\n\nСинтаксис\n  a: b\n  <fill-mode>, <play-state>\n"
     "                           — none, forwards, both.\n",
     "x — y\n\nСинтаксис\n  a: b\n  <fill-mode>, <play-state> — none,\n    forwards, both.\n"},
    {"runs of spaces inside prose become one", 60,
     "x — y\n\nНазначение\n  Слово   и    слово.\n",
     "x — y\n\nНазначение\n  Слово и слово.\n"},
    {"a long definition line goes on at four", 20,
     "margin — внешние отступы со всех сторон\n\nНаследуется\n  Нет.\n",
     "margin — внешние\n    отступы со всех\n    сторон\n\nНаследуется\n  Нет.\n"},
    {"every line of an example is code, however wide", 10,
     "x — y\n\nПример\n  <p class=\"a\">Текст абзаца</p>\n  body { margin: 0; }\n",
     "x — y\n\nПример\n  <p class=\"a\">Текст абзаца</p>\n  body { margin: 0; }\n"},
    {"a syntax line and its further lines are code, its items prose", 20,
     "x — y\n\nСинтаксис\n  margin: [<длина> | auto]{1,4}\n    | inherit\n  auto — браузер делит место.\n",
     "x — y\n\nСинтаксис\n  margin: [<длина> | auto]{1,4}\n    | inherit\n  auto — браузер\n    делит место.\n"},
    {"markup, CSS and script elsewhere are code", 10,
     "x — y\n\nНазначение\n  <td>Понедельник</td>\n  color: red;\n  el.onclick = function () { go(); };\n",
     "x — y\n\nНазначение\n  <td>Понедельник</td>\n  color: red;\n  el.onclick = function () { go(); };\n"},
    {"headings, empty lines and fitting lines stay as they are", 80,
     "x — y\n\nНаследуется\n  Нет.\n\nСм. также\n  padding.\n",
     "x — y\n\nНаследуется\n  Нет.\n\nСм. также\n  padding.\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, Rewrap, testing::ValuesIn(kCases));

TEST(Rewrap, TellsCodeFromProseInWhatItLeavesTooWide) {
    const auto lines = rewrap::rewrap(
        "x — y\n\nНазначение\n  Абзац.\n\nПример\n  <p class=\"wide\"></p>\n", 10, characters);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].kind, rewrap::Kind::Definition);
    EXPECT_EQ(lines[2].kind, rewrap::Kind::Heading);
    EXPECT_EQ(lines[3].kind, rewrap::Kind::Prose);
    EXPECT_EQ(lines[4].kind, rewrap::Kind::Blank);
    EXPECT_EQ(lines[6].kind, rewrap::Kind::Code);
}

} // namespace
