#include "core/Cp1251.h"
#include "core/LineList.h"
#include "core/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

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

namespace {

// Texts that put every kind of byte (ASCII, a letter, a letter past 0xEF, a character of
// 0x80..0xBF of two or of three bytes, CR, LF, CR LF) at every offset of a 16- and 64-byte
// block, in runs long enough to cross the counters of the size pass.
std::vector<std::string> mixedTexts() {
    const std::string kinds[] = {"a", "\xE0", "\xFF", "\xA8", "\x85", "\r", "\n", "\r\n", "\xC0"};
    std::vector<std::string> texts;
    for (std::size_t stride = 1; stride <= 17; stride += 4) {
        std::string text;
        for (std::size_t i = 0; text.size() < 9000; ++i) {
            text += kinds[i % std::size(kinds)];
            text.append(i % stride, i % 2 ? 'x' : '\xEE');
        }
        texts.push_back(text);
    }
    texts.push_back(std::string(70000, '\xF5'));
    texts.push_back(std::string(70000, '\n'));
    return texts;
}

std::string inPieces(const std::string& bytes, std::size_t room) {
    core::text::Utf8Pieces pieces(bytes);
    // Bytes past the room the decoder was given must stay as they were.
    const std::string guard(32, '\x5A');
    std::string joined, piece = std::string(room, '\0') + guard;
    while (!pieces.done()) {
        std::size_t n = pieces.next(piece.data(), room);
        EXPECT_GT(n, 0u);
        EXPECT_EQ(piece.substr(room), guard);
        // A piece never ends inside a character or between CR and LF.
        if (n > 0) {
            EXPECT_NE(piece[n - 1], '\r');
            EXPECT_NE(static_cast<unsigned char>(piece[n - 1]) & 0xC0, 0xC0);
        }
        joined.append(piece, 0, n);
    }
    return joined;
}

} // namespace

TEST(Text, PiecesOfAnyRoomJoinToTheWholeDecodedText) {
    for (const std::string& bytes : mixedTexts()) {
        const std::string expected = core::cp1251::decodeToUtf8(core::text::normalise(bytes));
        for (std::size_t room : {65, 81, 300, 4096})
            ASSERT_EQ(inPieces(bytes, room), expected) << room;
        EXPECT_EQ(core::text::normaliseToUtf8(bytes), expected);
    }
}

TEST(Text, SizesAreThoseOfTheNormalisedTextAndItsUtf8) {
    std::vector<std::string> texts = mixedTexts();
    texts.insert(texts.end(), {"", "\r", "\n\r", std::string("ab\r\0\n", 5), "\x85\xB9\x98"});
    // A NUL deep inside, where the wide counts find it.
    texts.push_back(mixedTexts()[1] + std::string("\0", 1) + mixedTexts()[2]);
    for (const std::string& bytes : texts) {
        core::text::Sizes sizes = core::text::measure(bytes);
        EXPECT_EQ(sizes.bytes, std::min(bytes.size(), bytes.find('\0')));
        EXPECT_EQ(sizes.characters, core::text::normalise(bytes).size());
        EXPECT_EQ(sizes.utf8, core::text::normaliseToUtf8(bytes).size());
    }
}

TEST(LineList, BreaksAtTheEdgesOfTheWideScanSplitAsAnywhere) {
    // A CR LF split across two 64-byte blocks, and lone breaks on either side of the edge.
    for (std::size_t at = 60; at < 68; ++at)
        for (const std::string brk : {"\r\n", "\r", "\n", "\n\r"}) {
            std::string content = std::string(at, 'x') + brk + "y";
            Entries expected = {std::string(at, 'x'), "y"};
            if (brk == "\n\r")
                expected.insert(expected.begin() + 1, "");
            EXPECT_EQ(entries(content), expected) << at << testing::PrintToString(brk);
        }
}

TEST(Text, TextReadInPiecesOfAnySizeIsTheTextOfTheWhole) {
    // Pieces of one to seven bytes split every CR LF and every run somewhere; a NUL ends
    // the text in whichever piece it comes.
    std::vector<std::string> texts = mixedTexts();
    texts.push_back(std::string("ab\r") + std::string(300000, '\xE9') + "\r\n" +
                    std::string("x\0y\r\n", 5));
    for (const std::string& bytes : texts) {
        for (std::size_t most : {1, 3, 7, 1 << 20}) {
            auto source = [&, at = std::size_t(0),
                           turn = std::size_t(0)](char* out, std::size_t room) mutable {
                std::size_t n = std::min({room, bytes.size() - at, 1 + turn++ % most});
                std::memcpy(out, bytes.data() + at, n);
                at += n;
                return n;
            };
            std::string joined;
            core::text::decode(source, [&](std::string_view piece) {
                joined.append(piece);
                return true;
            });
            EXPECT_EQ(joined, core::text::normaliseToUtf8(bytes)) << most;
            auto again = [&, at = std::size_t(0)](char* out, std::size_t room) mutable {
                std::size_t n = std::min({room, bytes.size() - at, most});
                std::memcpy(out, bytes.data() + at, n);
                at += n;
                return n;
            };
            core::text::Sizes sizes = core::text::measure(again);
            EXPECT_EQ(sizes.characters, core::text::measure(bytes).characters) << most;
            EXPECT_EQ(sizes.utf8, joined.size()) << most;
        }
    }
}
