/*
 * Checks how a document's encoding is found, how its bytes become the pane's text and how they
 * come back on saving. The UTF-8 check is compared with the slower code-point decoder over chosen
 * and random bytes, at several widths and piece sizes. The tables then follow a document through
 * detect, toPane and fromPane, where the encoding found first must be handed to both later steps
 * for the bytes to return. Detection and UTF-16 decoding also run from a reader callback that
 * hands out few bytes at a time, and must answer as they do for a whole text.
 */
#include "core/Cp1251.h"
#include "core/Encoding.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using core::encoding::Encoding;
namespace enc = core::encoding;

namespace {

// Whether bytes are UTF-8, by the code-point decoder, which marks each byte of a broken
// sequence with a code point of its own.
bool referenceValid(std::string_view bytes) {
    // A byte b that belongs to no sequence is decoded as 0xDC00 + b, so a lone 0xD0 shows up as
    // 0xDCD0. Such bytes are 0x80 or above, which gives the range its lower end.
    for (char32_t c : core::utf8::decode(bytes))
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    return true;
}

// Each width goes to the constructor of Utf8Check, and the answer must not depend on it.
constexpr int kWidths[] = {32, 16, 1};

// The check, fed in pieces of the sizes given in turn.
bool checkInPieces(std::string_view bytes, const std::vector<std::size_t>& sizes, int width = 32) {
    enc::Utf8Check check(width);
    // The sizes are used in a cycle: {1, 7, 33} cuts 50 bytes into 1, 7, 33 and 9. A list for a
    // text that is not empty needs at least one size, and not all of them zero, or the loop would
    // never advance.
    for (std::size_t at = 0, i = 0; at < bytes.size(); ++i) {
        const std::size_t n = std::min(sizes[i % sizes.size()], bytes.size() - at);
        check.feed(bytes.substr(at, n));
        at += n;
    }
    // A sequence cut off by the end of the text looks like one that may still go on in the next
    // piece, so the verdict can be had only after the last feed.
    return check.finish();
}

} // namespace

// Each sequence at every place within the wide blocks, after plain text and before it, whole
// or fed in pieces, gets the answer of the code-point decoder.
TEST(Utf8Check, AgreesWithTheDecoderWhereverASequenceFalls) {
    // The valid ones sit at the edges of what UTF-8 allows: U+0080, U+D7FF, U+E000, U+FFFF and
    // U+10FFFF. Many of the broken ones are just across an edge: E0 9F BF is an overlong form, ED
    // A0 80 the first surrogate and F4 90 80 80 the first value past U+10FFFF. The rest are stray,
    // missing or surplus continuation bytes.
    const std::string sequences[] = {
        "\xD0\x9F",
        "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80",
        "\xEF\xBF\xBF",
        "\xF4\x8F\xBF\xBF",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xC2\x80",
        // broken
        "\x80",
        "\xBF\x80",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\xFE",
        "\xD0",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xD0\x9F\x80",
        "\xE2\x82\xAC\xAC",
        "\xD0 ",
        "\xE2\x82z",
        "\xC2\xC2\x80",
    };
    for (const std::string& s : sequences) {
        // The step grows with the distance: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on
        // up to 64. That covers each place in the first eight bytes and places on both sides of
        // 16, 32 and 64 without trying all seventy.
        for (std::size_t before = 0; before < 70; before += 1 + before / 8) {
            for (bool after : {false, true}) {
                // With a tail, 44 plain bytes follow, more than a block of 32, so an error has to
                // be remembered past the block it was in. Without one, the sequence ends the text.
                std::string bytes = std::string(before, 'a') + s + (after ? "tail" : "");
                bytes += after ? std::string(40, 'b') : std::string();
                const bool expected = referenceValid(bytes);
                EXPECT_EQ(enc::isValidUtf8(bytes), expected)
                    << testing::PrintToString(s) << " after " << before;
                for (int width : kWidths) {
                    EXPECT_EQ(checkInPieces(bytes, {bytes.size()}, width), expected)
                        << testing::PrintToString(s) << " after " << before << ", width " << width;
                    // The first piece is a single byte, so at offset 0 the lead byte is fed apart
                    // from its continuation bytes and the state has to carry over between calls.
                    EXPECT_EQ(checkInPieces(bytes, {1, 7, 33}, width), expected)
                        << testing::PrintToString(s) << " in pieces after " << before;
                }
                // Russian text around it, so that the blocks hold more than ASCII.
                std::string russian = "Привет, мир! Ещё строка.";
                bytes = russian + std::string(before, 'a') + s + russian;
                EXPECT_EQ(enc::isValidUtf8(bytes), referenceValid(bytes))
                    << testing::PrintToString(s) << " amid Russian after " << before;
            }
        }
    }
    EXPECT_TRUE(enc::isValidUtf8(""));
    EXPECT_TRUE(enc::isValidUtf8(std::string(1, '\0')));
}

TEST(Utf8Check, RandomBytesAgreeWithTheDecoder) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const int n = static_cast<int>(random() % 200);
        // Mostly well-formed text with now and then a stray byte.
        for (int i = 0; i < n; ++i) {
            // Half the draws, 4 to 7, add a plain letter and three of the eight a whole sequence.
            // One in eight adds a random byte, which may be ASCII too, so both valid and broken
            // texts come up.
            switch (random() % 8) {
            case 0:
                bytes += static_cast<char>(random() % 256);
                break;
            case 1:
                bytes += "\xD1\x91";
                break;
            case 2:
                bytes += "\xE2\x80\x94";
                break;
            case 3:
                bytes += "\xF0\x9F\x98\x80";
                break;
            default:
                bytes += static_cast<char>('a' + random() % 26);
            }
        }
        ASSERT_EQ(enc::isValidUtf8(bytes), referenceValid(bytes)) << testing::PrintToString(bytes);
        // The piece size is drawn anew for each width, from 1 to 40; the added 1 keeps it from
        // being zero, which would stall the feeding loop.
        for (int width : kWidths)
            ASSERT_EQ(checkInPieces(bytes, {1 + random() % 40}, width), referenceValid(bytes))
                << width;
    }
}

TEST(Utf8Check, TellsOfTextOutsideAscii) {
    for (const auto& [bytes, outside] : std::initializer_list<std::pair<std::string, bool>>{
             {"", false}, {"plain", false}, {std::string(100, 'x') + "ё", true}, {"\xFF", true}}) {
        // The flag is about bytes above 0x7F and not about validity: a lone 0xFF sets it although
        // the text is not UTF-8.
        enc::Utf8Check check;
        check.feed(bytes);
        check.finish();
        EXPECT_EQ(check.sawNonAscii(), outside) << bytes;
    }
}

TEST(Encoding, DetectionTable) {
    using namespace std::string_literals;
    const std::string cp1251Russian = core::cp1251::encodeFromUtf8("<p>Привет, мир</p>");
    // 1100 spaces put a declaration wholly past the first 1024 bytes, where it no longer counts.
    const std::string padding(1100, ' ');
    struct Row {
        const char* what;
        std::string bytes;
        Encoding expected;
    };
    // The rows fix the order of the evidence. A byte-order mark wins even over bytes that
    // contradict it. Then bytes that are not valid UTF-8 mean Windows-1251 whatever is declared,
    // and valid ones outside ASCII mean UTF-8 whatever is declared. Only ASCII alone is left to
    // the declaration, and without one it is Windows-1251. Texts with NUL bytes need a length or
    // the s suffix, or they would end at the first NUL.
    const Row rows[] = {
        {"a UTF-8 mark", "\xEF\xBB\xBF<p>text</p>", Encoding::Utf8Bom},
        {"a UTF-8 mark before bytes that are not UTF-8", "\xEF\xBB\xBF\xCF\xF0", Encoding::Utf8Bom},
        {"a UTF-8 mark alone", "\xEF\xBB\xBF", Encoding::Utf8Bom},
        {"a UTF-16 LE mark", std::string("\xFF\xFE<\0p\0", 6), Encoding::Utf16Le},
        {"a UTF-16 BE mark", std::string("\xFE\xFF\0<\0p", 6), Encoding::Utf16Be},
        {"a UTF-16 mark alone", "\xFF\xFE", Encoding::Utf16Le},
        {"UTF-8 Russian", "<p>Привет, мир</p>", Encoding::Utf8},
        {"the same text in Windows-1251", cp1251Russian, Encoding::Windows1251},
        {"ASCII alone", "<p>Hello</p>\r\n", Encoding::Windows1251},
        {"nothing", "", Encoding::Windows1251},
        {"ASCII with <meta charset=utf-8>", "<html><head><meta charset=utf-8></head>",
         Encoding::Utf8},
        {"quoted, any case, with spaces", "<META  Charset = \"UTF-8\" >", Encoding::Utf8},
        {"the label utf8", "<meta charset='utf8'>", Encoding::Utf8},
        {"http-equiv Content-Type",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", Encoding::Utf8},
        {"content before http-equiv",
         "<meta content='text/html;charset=UTF-8' http-equiv='content-type'>", Encoding::Utf8},
        {"a content without http-equiv declares nothing",
         "<meta content=\"text/html; charset=utf-8\">", Encoding::Windows1251},
        {"meta naming Windows-1251", "<meta charset=windows-1251>", Encoding::Windows1251},
        {"the first declaration decides", "<meta charset=windows-1251><meta charset=utf-8>",
         Encoding::Windows1251},
        {"a declaration in a comment is none", "<!-- <meta charset=utf-8> -->",
         Encoding::Windows1251},
        {"a \">\" inside another tag's value", "<a title=\"x>y <meta charset=utf-8>\">link</a>",
         Encoding::Windows1251},
        {"a declaration after 1024 bytes", padding + "<meta charset=utf-8>", Encoding::Windows1251},
        {"declared UTF-8 but not valid UTF-8", "<meta charset=utf-8>" + cp1251Russian,
         Encoding::Windows1251},
        {"valid UTF-8 beats a declaration of another encoding",
         "<meta charset=windows-1251><p>Привет</p>", Encoding::Utf8},
        {"UTF-8 with a NUL in it", "Привет\0мир"s, Encoding::Utf8},
        {"a cut sequence at the end", "Привет\xD0", Encoding::Windows1251},
        {"a surrogate in UTF-8 form", "Привет\xED\xA0\x80", Encoding::Windows1251},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(enc::detect(r.bytes), r.expected) << r.what;
        // Read a few bytes at a time, the answer is the same.
        std::size_t at = 0;
        // At two bytes a time the three bytes of a UTF-8 mark arrive in two reads, so the mark has
        // to be put together before it is judged. A return of 0 tells of the end.
        enc::Detected d = enc::detect([&](char* out, std::size_t room) {
            const std::size_t n = std::min({room, std::size_t(2), r.bytes.size() - at});
            std::memcpy(out, r.bytes.data() + at, n);
            at += n;
            return n;
        });
        EXPECT_EQ(d.encoding, r.expected) << r.what << ", read in pieces";
    }
}

// Every text of the shipped library, authored as UTF-8, is found to be UTF-8 where it holds
// more than ASCII; written as Windows-1251, as the program ships it, never.
TEST(Encoding, RealRussianTextsAreToldApartBothWays) {
    namespace fs = std::filesystem;
    int russian = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TEGOPLET_SOURCE_DIR) /
                                                              "reference" / "library")) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string utf8 = s.str();
        const std::string cp1251 = core::cp1251::encodeFromUtf8(utf8);
        if (cp1251 == utf8)
            continue; // ASCII alone: the same bytes either way
        ++russian;
        EXPECT_EQ(enc::detect(utf8), Encoding::Utf8) << entry.path();
        EXPECT_EQ(enc::detect(cp1251), Encoding::Windows1251) << entry.path();
    }
    // Without this the test would pass on an empty folder, or on one holding ASCII alone, having
    // compared nothing.
    EXPECT_GT(russian, 100);
}

TEST(Encoding, AReadStopsOnceTheAnswerIsKnown) {
    // The first letters already rule out UTF-8, as 0xCF would need a continuation byte and 0xF0 is
    // none. Of the megabyte that follows, at most 128 KiB may be read.
    const std::string cp1251 = core::cp1251::encodeFromUtf8("Привет") + std::string(1 << 20, 'x');
    for (const auto& [bytes, most] : std::initializer_list<std::pair<std::string, std::size_t>>{
             {cp1251, 128 * 1024}, {"\xFF\xFE" + std::string(1 << 20, 'x'), 128 * 1024}}) {
        std::size_t at = 0;
        enc::Detected d = enc::detect([&](char* out, std::size_t room) {
            const std::size_t n = std::min(room, bytes.size() - at);
            std::memcpy(out, bytes.data() + at, n);
            at += n;
            return n;
        });
        EXPECT_LE(d.bytesRead, most);
    }
}

// A document opened and saved unchanged keeps its bytes, in every encoding but Windows-1251,
// which keeps the rule of every text pane.
TEST(Encoding, RoundTripTable) {
    struct Row {
        const char* what;
        std::string bytes;
        Encoding encoding;
        std::string pane;  // what the pane shows, UTF-8 or the bytes it keeps
        std::string saved; // empty: the bytes as they were
    };
    using namespace std::string_literals;
    // What UTF-16 cannot pair is shown in forms that valid UTF-8 never has, so that saving can
    // tell it from real text. A lone unit 0xD800 becomes the three bytes ED A0 80. The odd last
    // byte 0x62 becomes E0 81 A2, the overlong three-byte form of 0x62, and not the letter "b",
    // which would be saved as two bytes.
    const Row rows[] = {
        {"UTF-8 with LF breaks", "<p>Привет</p>\n<p>мир</p>\n", Encoding::Utf8,
         "<p>Привет</p>\n<p>мир</p>\n", ""},
        {"UTF-8, breaks of every kind and a NUL", "a\r\nб\rв\n\0г"s, Encoding::Utf8,
         "a\r\nб\rв\n\0г"s, ""},
        {"UTF-8 with a mark", "\xEF\xBB\xBFПривет\r\n", Encoding::Utf8Bom, "Привет\r\n", ""},
        {"a marked UTF-8 file with broken bytes", "\xEF\xBB\xBF\xCF\xF0\xE8\xE2\xE5\xF2 ok",
         Encoding::Utf8Bom, "\xCF\xF0\xE8\xE2\xE5\xF2 ok", ""},
        {"UTF-16 LE", "\xFF\xFE\x1F\x04\x40\x04\n\0"s, Encoding::Utf16Le, "Пр\n", ""},
        {"UTF-16 BE with a pair", "\xFE\xFF\xD8\x3D\xDE\x00\0a"s, Encoding::Utf16Be, "😀a", ""},
        {"UTF-16 of odd length",
         "\xFF\xFE"
         "a\0b"s,
         Encoding::Utf16Le, "a\xE0\x81\xA2", ""},
        {"UTF-16 with a lone high surrogate", "\xFF\xFE\x00\xD8x\0"s, Encoding::Utf16Le,
         "\xED\xA0\x80x", ""},
        {"UTF-16 with a lone high surrogate at the end", "\xFF\xFEx\0\xFF\xDB"s, Encoding::Utf16Le,
         "x\xED\xAF\xBF", ""},
        {"UTF-16 with a lone low surrogate", "\xFE\xFF\xDC\x00\xDC\x01"s, Encoding::Utf16Be,
         "\xED\xB0\x80\xED\xB0\x81", ""},
        {"UTF-16 with two high surrogates, then a low", "\xFF\xFE\x00\xD8\x3D\xD8\x00\xDE"s,
         Encoding::Utf16Le, "\xED\xA0\x80😀", ""},
        {"UTF-16 holding U+FFFD and NUL", "\xFF\xFE\xFD\xFF\0\0"s, Encoding::Utf16Le,
         "\xEF\xBF\xBD\0"s, ""},
        {"Windows-1251: breaks made CR LF, cut at the NUL", "a\n\xE1\r\0rest"s,
         Encoding::Windows1251, "a\r\nб\r\n", "a\r\n\xE1\r\n"},
        {"Windows-1251: every byte but the breaks", "\x98\x80\xFF\xAD", Encoding::Windows1251,
         "\xC2\x98\xD0\x82я\xC2\xAD", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(enc::detect(r.bytes), r.encoding);
        const std::string pane = enc::toPane(r.bytes, r.encoding);
        EXPECT_EQ(pane, r.pane);
        const enc::Encoded saved = enc::fromPane(pane, r.encoding);
        EXPECT_EQ(saved.bytes, r.saved.empty() ? r.bytes : r.saved);
        // Neither count may move: what was read from a file goes back as it was, not as a
        // reference or as U+FFFD.
        EXPECT_EQ(saved.references + saved.replaced, 0u);
        // Decoded a piece at a time, the same text and its sizes.
        if (r.encoding == Encoding::Utf16Le || r.encoding == Encoding::Utf16Be) {
            // One byte at a time splits each unit, and three at a time splits every other one, so
            // half a unit and half a pair have to wait for the next read.
            for (std::size_t most : {1, 2, 3, 1000}) {
                std::size_t at = 0;
                std::string joined;
                core::text::Sizes sizes = enc::decodeUtf16(
                    [&](char* out, std::size_t room) {
                        const std::size_t n = std::min({room, most, r.bytes.size() - at});
                        std::memcpy(out, r.bytes.data() + at, n);
                        at += n;
                        return n;
                    },
                    r.encoding == Encoding::Utf16Be,
                    [&](std::string_view piece) {
                        joined.append(piece);
                        return true;
                    });
                EXPECT_EQ(joined, pane) << most;
                EXPECT_EQ(sizes.utf8, pane.size());
                // The two bytes of the mark are read but not counted among the text's.
                EXPECT_EQ(sizes.bytes, r.bytes.size() - 2);
            }
        }
    }
}

TEST(Encoding, SavingInAnotherEncodingTellsWhatItCouldNotWriteAsItIs) {
    struct Row {
        std::string pane;
        Encoding encoding;
        std::string bytes;
        std::size_t references, replaced;
    };
    // Stray bytes go into Windows-1251 as they are and count as nothing. UTF-16 has no place for
    // them, so each becomes one U+FFFD: "\xED\xA0" is two replaced bytes, whereas the whole form
    // ED A0 80 in the table above is a lone unit and is written back as one.
    const Row rows[] = {
        {"Привет", Encoding::Windows1251, "\xCF\xF0\xE8\xE2\xE5\xF2", 0, 0},
        {"中 😀 ё", Encoding::Windows1251, "&#20013; &#128512; \xB8", 2, 0},
        {"™№\xC2\x98", Encoding::Windows1251, "\x99\xB9\x98", 0, 0},
        {"broken \xCF\xF0", Encoding::Windows1251, "broken \xCF\xF0", 0, 0},
        {"Привет", Encoding::Utf8, "Привет", 0, 0},
        {"Привет", Encoding::Utf8Bom, "\xEF\xBB\xBFПривет", 0, 0},
        {"Пa", Encoding::Utf16Be, std::string("\xFE\xFF\x04\x1F\0a", 6), 0, 0},
        {"a\xCF", Encoding::Utf16Le,
         std::string("\xFF\xFE"
                     "a\0\xFD\xFF",
                     6),
         0, 1},
        {"\xED\xA0", Encoding::Utf16Le, std::string("\xFF\xFE\xFD\xFF\xFD\xFF", 6), 0, 2},
    };
    for (const Row& r : rows) {
        const enc::Encoded e = enc::fromPane(r.pane, r.encoding);
        EXPECT_EQ(e.bytes, r.bytes) << r.pane;
        EXPECT_EQ(e.references, r.references) << r.pane;
        EXPECT_EQ(e.replaced, r.replaced) << r.pane;
    }
}

TEST(Encoding, TheFirstBreakIsTheDocumentsBreak) {
    using LB = enc::LineBreak;
    // Only the first break counts, so "a\nb\r\n" is LF. A CR is a break of its own unless LF
    // follows, also at the very end; a NUL does not stop the search, and a text with no break gets
    // CR LF.
    for (const auto& [text, expected] :
         std::initializer_list<std::pair<std::string, LB>>{{"a\nb\r\n", LB::Lf},
                                                           {"a\r\nb\n", LB::CrLf},
                                                           {"a\rb", LB::Cr},
                                                           {"a\r", LB::Cr},
                                                           {std::string("a\0b\nc", 5), LB::Lf},
                                                           {"no break", LB::CrLf},
                                                           {"", LB::CrLf}})
        EXPECT_EQ(enc::firstLineBreak(text), expected) << testing::PrintToString(text);
}

TEST(Encoding, NotesNameTheFileAndCountInRussian) {
    EXPECT_EQ(enc::cutAtNulNote("/d/a.htm", 10, 1),
              "Файл /d/a.htm показан не весь: на смещении 10 в нём байт NUL, и 1 байт с него до "
              "конца файла не показан. Сохранение поверх этого файла его удалит.");
    // The number governs the whole sentence: 23 takes "байта", the plural "показаны" and "их",
    // where 1 took "байт", "показан" and "его".
    EXPECT_EQ(enc::cutAtNulNote("/d/a.htm", 0, 23),
              "Файл /d/a.htm показан не весь: на смещении 0 в нём байт NUL, и 23 байта с него до "
              "конца файла не показаны. Сохранение поверх этого файла их удалит.");
    // Russian picks the form by the last digits: 21 goes with 1, and 3 has a form of its own. 11
    // and 112 end in 11 and 12, which take the third form although their last digits are 1 and 2.
    const std::pair<std::size_t, const char*> references[] = {
        {1, "1 знак вне этой кодировки записан ссылкой"},
        {3, "3 знака вне этой кодировки записаны ссылками"},
        {11, "11 знаков вне этой кодировки записаны ссылками"},
        {21, "21 знак вне этой кодировки записан ссылкой"},
        {112, "112 знаков вне этой кодировки записаны ссылками"},
    };
    for (const auto& [n, phrase] : references)
        EXPECT_EQ(enc::referencesNote("/d/a.htm", n),
                  std::string("Документ сохранён в /d/a.htm в кодировке Windows-1251: ") + phrase +
                      " вида &#NNNN;.");
    EXPECT_EQ(enc::replacedNote("/d/a.htm", Encoding::Utf16Le, 2),
              "Документ сохранён в /d/a.htm в кодировке UTF-16 LE: 2 байта, не составлявших "
              "знаков, записаны знаком U+FFFD.");
    EXPECT_EQ(enc::changedNote(Encoding::Utf8Bom),
              "Кодировка документа: UTF-8 с BOM. Она будет применена при следующем сохранении.");
}
