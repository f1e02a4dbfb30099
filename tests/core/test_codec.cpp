#include "core/Cp1251.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <set>

namespace cp = core::cp1251;

TEST(Cp1251, EveryByteHasItsOwnCodePointAndComesBack) {
    std::string all;
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        seen.insert(cp::toUnicode(static_cast<unsigned char>(b)));
        EXPECT_EQ(cp::fromUnicode(cp::toUnicode(static_cast<unsigned char>(b))), b);
    }
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(cp::toUnicode(0x98), U'\u0098');
    EXPECT_EQ(cp::encode(cp::decode(all)), all);
    EXPECT_EQ(cp::encodeFromUtf8(cp::decodeToUtf8(all)), all);
}

TEST(Cp1251, DecodingAddsToWhatIsThereAtEveryOffset) {
    // Plain runs go eight bytes at a time, so characters of one, two and three bytes are put
    // at every offset of a word, ending a text too.
    const std::string kinds[] = {"a", "\xE0", "\x85", "\0", "\r"};
    for (const std::string& kind : kinds)
        for (std::size_t before = 0; before < 18; ++before) {
            std::string bytes = std::string(before, 'x') + kind + std::string(before % 5, 'y');
            std::u16string wide = cp::decode(bytes);
            std::string expected = "head";
            for (char16_t c : wide)
                core::utf8::append(expected, c);
            std::string out = "head";
            cp::appendUtf8(out, bytes);
            EXPECT_EQ(out, expected) << before;
            EXPECT_EQ(cp::utf8Size(bytes), expected.size() - 4);
        }
}

TEST(Cp1251, KnownCharacters) {
    struct Row {
        unsigned char byte;
        char32_t unicode;
    };
    for (Row r : {Row{0xC0, U'А'},
                  {0xFF, U'я'},
                  {0xA8, U'Ё'},
                  {0xB8, U'ё'},
                  {0x88, U'€'},
                  {0xB9, U'№'},
                  {0x96, U'–'},
                  {0x97, U'—'},
                  {0xAB, U'«'},
                  {0xA0, U'\u00A0'},
                  {0x1A, U'\x1A'},
                  {0xA5, U'Ґ'},
                  {0x8F, U'Џ'}})
        EXPECT_EQ(cp::toUnicode(r.byte), r.unicode) << int(r.byte);
}

TEST(Cp1251, MissingCharactersBecomeNumericReferences) {
    EXPECT_EQ(cp::encodeFromUtf8("a中b"), "a&#20013;b");
    EXPECT_EQ(cp::encodeFromUtf8("😀"), "&#128512;");
    EXPECT_EQ(cp::encode(u"\U0001F600x"), "&#128512;x");
    EXPECT_EQ(cp::encodeFromUtf8("Тег"), "\xD2\xE5\xE3");
    // A lone surrogate cannot be written either, but it is kept as a reference, not dropped.
    EXPECT_EQ(cp::encode(std::u16string(1, char16_t(0xD800))), "&#55296;");
}

TEST(Cp1251, BestFitDropsAccentsAndMarksTheRest) {
    const std::pair<const char*, const char*> rows[] = {
        {"José Müller", "Jose Muller"},
        {"Ångström Øre Łódź", "Angstrom Ore Lodz"},
        {"Иван Петров", "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2"},
        {"«№»", "\xAB\xB9\xBB"}, // what the code page has stays itself
        {"Straße 中", "Stra?e ?"},
        {"", ""},
    };
    for (const auto& [text, bytes] : rows)
        EXPECT_EQ(cp::encodeBestFit(text), bytes) << text;
}

TEST(Cp1251, CaseOfEveryLetter) {
    const std::u32string upper = U"ABCXYZАБВЭЮЯЁҐЄІЇЎЈЉЊЋЌЂЃЅЏ";
    const std::u32string lower = U"abcxyzабвэюяёґєіїўјљњћќђѓѕџ";
    ASSERT_EQ(upper.size(), lower.size());
    for (std::size_t i = 0; i < upper.size(); ++i) {
        EXPECT_EQ(cp::toLower(upper[i]), lower[i]) << i;
        EXPECT_EQ(cp::toUpper(lower[i]), upper[i]) << i;
    }
    for (char32_t same : {U'1', U'.', U'«', U'µ', U'№', U'中'}) {
        EXPECT_EQ(cp::toLower(same), same);
        EXPECT_EQ(cp::toUpper(same), same);
    }
    // The byte tables agree with the code-point ones for every byte.
    for (int b = 0; b < 256; ++b) {
        auto u = static_cast<unsigned char>(b);
        EXPECT_EQ(cp::toUnicode(cp::toLower(u)), cp::toLower(cp::toUnicode(u)));
        EXPECT_EQ(cp::toUnicode(cp::toUpper(u)), cp::toUpper(cp::toUnicode(u)));
    }
}

TEST(Utf8, BrokenSequencesKeepTheirBytes) {
    const std::string broken = "a\xFF\xC3(\xE2\x82";
    std::u32string points = core::utf8::decode(broken);
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(points[1], char32_t(0xDCFF));
    std::string back;
    for (char32_t c : points)
        core::utf8::append(back, c);
    EXPECT_EQ(back, broken);
    EXPECT_EQ(core::utf8::last("abЯ"), U'Я');
    EXPECT_EQ(core::utf8::length("Тег.txt"), 7u);
}
