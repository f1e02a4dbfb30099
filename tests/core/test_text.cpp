#include "core/Cp1251.h"
#include "core/LineList.h"
#include "core/Text.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> entries(std::string content) {
    core::LineList list = core::LineList::parse(std::move(content));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.emplace_back(list[i]);
    return out;
}

using Entries = std::vector<std::string>;

struct LineRow {
    std::string content;
    Entries expected;
};

} // namespace

TEST(LineList, LineBreakTable) {
    const LineRow rows[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r\na", {"", "a"}},
        {std::string("a\0\r\nb", 5), {"a"}},
        {"", {}},
        {std::string("\0a", 2), {""}},
        {"\r", {""}},
        {std::string("\n\0\0x", 4), {""}},
        {std::string("\0", 1), {""}},
        {std::string("a\0b\r\nc", 7), {"a"}},
        {std::string("a\r\n\0b", 5), {"a"}},
        {"x\x1Ay\r\nz", {"x\x1Ay", "z"}},
        {"\xEF\xBB\xBFhead\r\nbody", {"\xEF\xBB\xBFhead", "body"}},
        {"  a \r\na\r\na", {"  a ", "a", "a"}},
        // Long lines cross the word-at-a-time scan's boundaries.
        {"0123456789abcdef\r0123456\n01234567", {"0123456789abcdef", "0123456", "01234567"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(entries(r.content), r.expected) << testing::PrintToString(r.content);
}

TEST(Text, NormalisationMakesEveryBreakCrLfAndStopsAtNul) {
    const std::pair<std::string, std::string> rows[] = {
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd"},
        {"a\r\r\n", "a\r\n\r\n"},
        {"end\n", "end\r\n"},
        {"", ""},
        {std::string("ab\0cd\n", 6), "ab"},
        {"\x1A\xEF\xBB\xBF", "\x1A\xEF\xBB\xBF"},
    };
    for (const auto& [in, out] : rows) {
        EXPECT_EQ(core::text::normalise(in), out) << testing::PrintToString(in);
        EXPECT_EQ(core::text::normalisedLength(in), out.size());
        EXPECT_EQ(core::text::normaliseToUtf8(in), core::cp1251::decodeToUtf8(out));
    }
}

TEST(Text, DecodingWhileNormalisingMatchesTheTwoStepsOnEveryByte) {
    std::string all;
    for (int round = 0; round < 3; ++round)
        for (int b = 255; b >= 0; --b)
            all += static_cast<char>(b == 0 ? 'z' : b);
    EXPECT_EQ(core::text::normaliseToUtf8(all),
              core::cp1251::decodeToUtf8(core::text::normalise(all)));
}

TEST(Text, LongRunsOfLettersAndBreaksGetRoomEnough) {
    // Long enough for the wide counters of the size estimate to fill up more than once.
    for (const std::string unit : {"\xE0", "\x88", "\n", "\r", "\xE0\n", "a\xFF\r\n"}) {
        std::string text;
        while (text.size() < 100000)
            text += unit;
        EXPECT_EQ(core::text::normaliseToUtf8(text),
                  core::cp1251::decodeToUtf8(core::text::normalise(text)))
            << testing::PrintToString(unit);
    }
}
