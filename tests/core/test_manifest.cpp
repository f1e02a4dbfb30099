// The launcher's manifest: every byte a name may hold survives it, and a damaged one gives
// what can still be trusted of it and nothing else.
#include "core/Manifest.h"
#include "core/Sha256.h"

#include <gtest/gtest.h>
#include <string>

namespace mf = core::manifest;

namespace {

// Feeds the bytes to the hasher in slices of the given length, which must not be zero or the loop
// would never advance. With the default, substr clamps the first slice to the whole input and the
// next position is already past the end, so there is a single update. Empty input gets no update
// at all.
std::string sha(std::string_view bytes, std::size_t piece = std::string::npos) {
    core::Sha256 h;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        h.update(bytes.substr(at, piece));
    return h.hex();
}

// Shaped like an entry, with hash, size and path. When it comes first, the paths below it are read
// as escaped text; without it they are taken literally.
const std::string kFormatLine =
    "0000000000000000000000000000000000000000000000000000000000000000 0 .tegoplet-manifest-2\n";
// This must stay the digest of "a" plus a line feed, because the Sha256 test checks it.
const std::string kHashA = "87428fc522803d31065e7bce3cf03fe475096631e5e07bbd7a0fde60c4cf25c7";
const std::string kHashB = "0263829989b6fd954f72baaf2fc64bc2e2f01d692d4de72986ea808f6e99813f";

TEST(Sha256, MatchesSha256sum) {
    struct Case {
        std::string bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"a\n", kHashA.c_str()}, // what the manifest names a file "a" with a line feed by
    };
    for (const Case& c : cases) {
        // Only the first 20 bytes go into the trace, so a failure in the million-byte case stays
        // readable.
        SCOPED_TRACE(c.bytes.substr(0, 20));
        EXPECT_EQ(sha(c.bytes), c.hex);
        // Pieces across the 64-byte blocks and the padding give the same.
        for (std::size_t piece : {1, 55, 56, 63, 64, 65, 4096})
            EXPECT_EQ(sha(c.bytes, piece), c.hex) << piece;
    }
}

TEST(ManifestNames, EveryByteSurvivesAndNoneBreaksALine) {
    struct Case {
        std::string name;
        std::string written;
    };
    // Valid UTF-8 text stays as it is, while control characters and malformed bytes become
    // escapes. A backslash is doubled, so a name that really holds the four characters \x41 is not
    // read back as "A".
    const Case cases[] = {
        {"Data/table.txt", "Data/table.txt"},
        {"Data/таблица с пробелом.txt", "Data/таблица с пробелом.txt"},
        {"new\nline", "new\\nline"},
        {"tab\there", "tab\\there"},
        {"cr\r", "cr\\r"},
        {"back\\slash", "back\\\\slash"},
        {"-x", "-x"},
        {"\xff\xfe.txt", "\\xFF\\xFE.txt"},
        {"\x01\x1b[31m\x7f", "\\x01\\x1B[31m\\x7F"},
        {"\xd0", "\\xD0"},                        // a character cut short
        {"\xc0\xaf", "\\xC0\\xAF"},               // an overlong "/"
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},      // a surrogate
        {"\xc2\x9b", "\\xC2\\x9B"},               // a C1 control
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"}, // a whole four-byte character
        {"\\x41", "\\\\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(mf::escape(c.name), c.written);
        EXPECT_EQ(mf::unescape(c.written), c.name);
    }
    // Every byte but "/" and NUL, and a name of the longest length a file system takes.
    std::string all;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int b = 1; b < 256; ++b)
        if (b != '/')
            all += static_cast<char>(b);
    // The name of 255 line feeds is the one that doubles, to 510 characters written.
    for (const std::string& name : {all, std::string(255, 'n'), std::string(255, '\n')}) {
        std::string written = mf::escape(name);
        // The explicit length 4 keeps the NUL in the searched set; a plain literal would stop
        // before it.
        EXPECT_EQ(written.find_first_of(std::string("\n\r\t\0", 4)), std::string::npos);
        EXPECT_EQ(mf::unescape(written), name);
    }
}

TEST(ManifestNames, TextThatEscapeNeverWritesIsNoName) {
    // In turn: a lone final backslash, an unknown escape, one hex digit instead of two, a digit
    // that is not hex, and two raw control characters.
    for (std::string_view text : {"a\\", "a\\q", "a\\x4", "a\\xG0", "a\nb", "a\tb"})
        EXPECT_EQ(mf::unescape(text), std::nullopt) << text;
}

TEST(ManifestNames, OnlyPathsBelowTheFolderAreSafe) {
    for (std::string_view p : {"a", "Data/a.txt", ".hidden", "a/..b", "...", "-x"})
        EXPECT_TRUE(mf::isSafePath(p)) << p;
    // The list type is spelled out because literals and a string_view cannot be deduced together.
    // The view needs its length of 3 to hold the NUL.
    for (std::string_view p : std::initializer_list<std::string_view>{
             "", "/etc/passwd", "..", "../a", "a/../../b", "a/./b", "a//b", "a/",
             std::string_view("a\0b", 3)})
        EXPECT_FALSE(mf::isSafePath(p)) << p;
}

TEST(Manifest, WrittenAndReadBackWithOddNames) {
    mf::Manifest m{{"Data/a.txt", {kHashA, 2}},
                   {"Data/new\nline", {kHashB, 0}},
                   {"\xff", {kHashA, 123456789012}},
                   {"Теги.txt", {kHashB, 7}}};
    // Entries come out in byte order of the unescaped name, so the Cyrillic name, starting with
    // 0xD0, precedes 0xFF although it was given after it.
    std::string text = mf::write(m);
    EXPECT_EQ(text, kFormatLine + kHashA + " 2 Data/a.txt\n" + kHashB + " 0 Data/new\\nline\n" +
                        kHashB + " 7 Теги.txt\n" + kHashA + " 123456789012 \\xFF\n");
    EXPECT_EQ(mf::read(text), m);
}

TEST(Manifest, TheShellLaunchersLinesAreRead) {
    // Paths as they are, backslashes and spaces included; no first line.
    std::string text = kHashA + " 2 Data/a b.txt\n" + kHashB + " 10 Data/back\\nslash\n";
    // Here the backslash and the "n" stay two characters, not a line feed.
    EXPECT_EQ(mf::read(text),
              (mf::Manifest{{"Data/a b.txt", {kHashA, 2}}, {"Data/back\\nslash", {kHashB, 10}}}));
}

TEST(Manifest, WhatCannotBeReadIsLeftOut) {
    const std::string good = kHashA + " 2 Data/a.txt\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Each text also has one good line, which must survive the bad one. A path given twice loses
    // both entries, since neither can be preferred, and a last line without its line feed is
    // dropped because its path may be incomplete.
    const Case cases[] = {
        {"cut short", good + kHashB + " 2 Data/b.t"},
        {"a short hash", good + kHashB.substr(1) + " 2 Data/b.txt\n"},
        {"an uppercase hash", good + std::string(64, 'A') + " 2 Data/b.txt\n"},
        {"no size", good + kHashB + "  Data/b.txt\n"},
        {"a size too large", good + kHashB + " 99999999999999999999 Data/b.txt\n"},
        {"a sign", good + kHashB + " -2 Data/b.txt\n"},
        {"no path", good + kHashB + " 2 \n"},
        {"a path out of the folder", good + kHashB + " 2 ../../.bashrc\n"},
        {"an absolute path", good + kHashB + " 2 /etc/passwd\n"},
        {"a broken escape", kFormatLine + good + kHashB + " 2 Data/b\\q.txt\n"},
        {"a raw tab in the new format", kFormatLine + good + kHashB + " 2 Data/b\t.txt\n"},
        {"a path given twice", good + kHashB + " 2 Data/b.txt\n" + kHashA + " 2 Data/b.txt\n"},
        {"binary bytes", good + std::string("\0\xff\x01\n\n\n", 6)},
        {"a CR LF line", good + kHashB + " 2\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mf::read(c.text), (mf::Manifest{{"Data/a.txt", {kHashA, 2}}})) << c.what;
    EXPECT_TRUE(mf::read("").empty());
    // Thirty characters end inside the hash, so nothing is left to read.
    EXPECT_TRUE(mf::read(kFormatLine.substr(0, 30)).empty());
}

} // namespace
