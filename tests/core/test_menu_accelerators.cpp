#include "core/MenuAccelerators.h"

#include <gtest/gtest.h>

namespace {

struct MenuCase {
    const char* name;
    std::vector<std::u16string> captions;
    std::vector<int> positions;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuAccelerators : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuAccelerators, PicksTheFirstFreeLatinLetterOrDigit) {
    EXPECT_EQ(core::menuAcceleratorPositions(GetParam().captions), GetParam().positions);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MenuAccelerators,
    testing::Values(
        // The editor window's menu bar and its two submenus.
        MenuCase{"MenuBar",
                 {u"Искать в базе данных", u"Добавить информацию о об теги ,которого тут нет", u"?",
                  u"Добавить тег в код", u"Вставить основной код"},
                 {-1, -1, -1, -1, -1}},
        MenuCase{"SearchSubmenu", {u"Тегов", u"CSS", u"Dhtml", u"Об.Мод.IE"}, {-1, 0, 0, 7}},
        MenuCase{"AuthorSubmenu", {u"Об авторе", u"О будущем программы"}, {-1, -1}},
        MenuCase{"Empty", {}, {}}, MenuCase{"EmptyCaption", {u"", u"A"}, {-1, 0}},
        // A letter once taken is skipped in either case; the next free one is used.
        MenuCase{"CaseInsensitive", {u"Save", u"save", u"SAVE", u"sv"}, {0, 1, 2, -1}},
        MenuCase{"AllTaken", {u"ab", u"ba", u"AB"}, {0, 0, -1}},
        MenuCase{"Digits", {u"1st", u"11", u"x1"}, {0, -1, 0}},
        // Cyrillic and other non-Latin letters never serve, not even look-alikes of Latin ones.
        MenuCase{"CyrillicLookAlikes", {u"АВС", u"Ёё", u"éa"}, {-1, -1, 1}},
        MenuCase{"PunctuationSkipped", {u"&-?.Z"}, {4}},
        MenuCase{"BeyondBmp", {u"\U0001F600q"}, {2}}),
    [](const testing::TestParamInfo<MenuCase>& row) { return std::string(row.param.name); });

} // namespace
