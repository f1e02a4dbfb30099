#include "core/Cp1251.h"
#include "core/TextSearch.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using core::search::Options;
using core::search::Pattern;
constexpr std::size_t npos = Pattern::npos;

std::string utf8Of(char32_t c) {
    std::string s;
    core::utf8::append(s, c);
    return s;
}

std::size_t next(const std::string& text, const std::string& pattern, Options options = {},
                 std::size_t from = 0, std::size_t to = npos) {
    return Pattern(pattern, options).next(text, from, to);
}

} // namespace

// Every letter of the code page that has two cases finds its other case, and only without
// regard to case: Ё/ё, the Ukrainian, Belarusian and Serbian letters, Latin and Cyrillic.
TEST(TextSearch, EveryLetterOfTheCodePageFindsItsOtherCase) {
    int pairs = 0;
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = core::cp1251::toUnicode(static_cast<unsigned char>(byte));
        const char32_t upper = core::cp1251::toUpper(c), lower = core::cp1251::toLower(c);
        if (upper == lower || c != lower)
            continue;
        ++pairs;
        const std::string u = utf8Of(upper), l = utf8Of(lower);
        SCOPED_TRACE(l + " / " + u);
        EXPECT_EQ(next("-" + u + "-", l), 1u);
        EXPECT_EQ(next("-" + l + "-", u), 1u);
        EXPECT_EQ(next("-" + u + "-", l, {.matchCase = true}), npos);
        EXPECT_EQ(core::search::foldCase(upper), lower);
    }
    // 26 Latin, 33 Russian and 14 further Cyrillic letters of the code page.
    EXPECT_EQ(pairs, 26 + 33 + 14);
}

struct CaseRow {
    const char* text;
    const char* pattern;
    Options options;
    std::size_t first; // next over the whole text
    std::size_t last;  // previous over the whole text
};

TEST(TextSearch, MatchesTable) {
    const CaseRow rows[] = {
        // Case: the whole pattern folds, mixed scripts included.
        {"Привет, МИР и мир", "мир", {}, 14, 24},
        {"Привет, МИР и мир", "мир", {.matchCase = true}, 24, 24},
        {"ЁЛКА ёлка Елка", "ёлка", {}, 0, 9},
        {"ЁЛКА ёлка Елка", "елка", {}, 18, 18}, // е is not ё
        {"<DIV Class=x>", "<div class", {}, 0, 0},
        {"İstanbul", "istanbul", {}, npos, npos},  // İ has no simple folding to i
        {"ΣΊΣΥΦΟΣ σίσυφος", "σίσυφοσ", {}, 0, 15}, // final sigma folds to σ as Σ does
        {"\u212A", "k", {}, npos, npos},           // the Kelvin sign is longer than k
        {"straße STRASSE", "STRASSE", {}, 8, 8},   // no folding of ß into two letters
        // Whole words: letters and digits of any script, and "_", make words.
        {"слово переслово словом «слово» слово_", "слово", {.wholeWord = true}, 0, 45},
        {"слово переслово словом «слово» слово_", "слово", {}, 0, 58},
        {"a<p>b <p>", "<p>", {.wholeWord = true}, 1, 6},
        {"x1 1x 1", "1", {.wholeWord = true}, 6, 6},
        {"Ещё ещё2 ещёж", "ещё", {.wholeWord = true}, 0, 0},
        {"é café cafés", "café", {.wholeWord = true}, 3, 3},
        // Bytes that are not UTF-8 match only themselves, standing alone, and bound words.
        {"a\xFF"
         "b \xFF",
         "\xFF",
         {},
         1,
         4},
        {"\xD0\xB0 \xD0", "\xD0", {}, 3, 3},
        {"\xD0\xB0 \xB0", "\xB0", {}, 3, 3},
        {"\xC3word", "word", {.wholeWord = true}, 1, 1},
        {"", "a", {}, npos, npos},
        {"abc", "", {}, npos, npos},
        {"abc", "abcd", {}, npos, npos},
    };
    for (const CaseRow& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.pattern);
        const Pattern p(row.pattern, row.options);
        EXPECT_EQ(p.next(row.text, 0, npos), row.first);
        EXPECT_EQ(p.previous(row.text, 0, npos), row.last);
    }
}

// A range limits where a match may lie, whole, while the text around it still decides
// what is a word; matches are found across the blocks the scan reads at once.
TEST(TextSearch, RangesAndLongTexts) {
    std::string text(100, '.');
    text += "Найди";
    text += std::string(37, '-');
    const Pattern p("найди", {.wholeWord = true});
    EXPECT_EQ(p.next(text, 0, npos), 100u);
    EXPECT_EQ(p.next(text, 100, 110), 100u);
    EXPECT_EQ(p.next(text, 101, npos), npos);
    EXPECT_EQ(p.next(text, 0, 109), npos); // the match would end past the range
    EXPECT_EQ(p.previous(text, 0, 110), 100u);
    EXPECT_EQ(p.previous(text, 0, 109), npos);
    EXPECT_EQ(p.previous(text, 101, npos), npos);
    EXPECT_TRUE(p.matchesAt(text, 100));
    EXPECT_FALSE(p.matchesAt(text, 99));
    // Inside a longer word the range does not make it whole.
    const std::string word = "xнайди";
    EXPECT_EQ(p.next(word, 1, npos), npos);
    EXPECT_EQ(Pattern("найди", {}).next(word, 1, npos), 1u);
}

// Against a plain search, position by position, over random texts of a few letters of both
// cases and both scripts, punctuation, broken bytes and patterns of up to four characters.
TEST(TextSearch, AgreesWithPlainSearch) {
    const std::vector<std::string> alphabet = {"а", "А", "ё", "Ё",    "і", "І", "a", "A",
                                               "_", " ", "«", "\xD0", "1", "я", "Я"};
    auto same = [](const std::string& a, const std::string& b) {
        return a == b || (a.size() == b.size() &&
                          core::cp1251::toLower(core::utf8::decode(a)[0]) ==
                              core::cp1251::toLower(core::utf8::decode(b)[0]) &&
                          a != "\xD0" && b != "\xD0");
    };
    auto word = [](const std::string& c) { return c != " " && c != "«" && c != "\xD0"; };
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::string> chars, pattern;
        const int n = static_cast<int>(random() % 60);
        for (int i = 0; i < n; ++i)
            chars.push_back(alphabet[random() % alphabet.size()]);
        const int m = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < m; ++i)
            pattern.push_back(alphabet[random() % alphabet.size()]);
        std::string text, needle;
        std::vector<std::size_t> offsets;
        for (const std::string& c : chars) {
            offsets.push_back(text.size());
            text += c;
        }
        offsets.push_back(text.size());
        for (const std::string& c : pattern)
            needle += c;
        for (bool wholeWord : {false, true}) {
            const Pattern p(needle, {.wholeWord = wholeWord});
            std::vector<std::size_t> expected;
            for (std::size_t i = 0; i + pattern.size() <= chars.size(); ++i) {
                bool ok = true;
                for (std::size_t j = 0; j < pattern.size() && ok; ++j)
                    ok = same(chars[i + j], pattern[j]);
                if (ok && wholeWord) {
                    if (word(pattern.front()) && i > 0 && word(chars[i - 1]))
                        ok = false;
                    const std::size_t after = i + pattern.size();
                    if (word(pattern.back()) && after < chars.size() && word(chars[after]))
                        ok = false;
                }
                if (ok)
                    expected.push_back(offsets[i]);
            }
            for (std::size_t from = 0; from <= text.size(); ++from) {
                std::size_t want = npos, wantBack = npos;
                for (std::size_t at : expected) {
                    if (at >= from && want == npos)
                        want = at;
                    if (at + needle.size() <= text.size() - from / 2 && at >= from / 3)
                        wantBack = at;
                }
                ASSERT_EQ(p.next(text, from, npos), want)
                    << text << " / " << needle << " from " << from;
                ASSERT_EQ(p.previous(text, from / 3, text.size() - from / 2), wantBack)
                    << text << " / " << needle << " in " << from / 3 << ".."
                    << text.size() - from / 2;
            }
        }
    }
}
