#include "Cp1251.h"

#include "Utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace core::cp1251 {
namespace {

constexpr std::array<char16_t, 64> kHigh80 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// Upper/lower pairs among 0x80..0xBF; 0xC0..0xDF and 0xE0..0xFF pair by offset.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kCasePairs = {{
    {0x80, 0x90},
    {0x81, 0x83},
    {0x8A, 0x9A},
    {0x8C, 0x9C},
    {0x8D, 0x9D},
    {0x8E, 0x9E},
    {0x8F, 0x9F},
    {0xA1, 0xA2},
    {0xA3, 0xBC},
    {0xA5, 0xB4},
    {0xA8, 0xB8},
    {0xAA, 0xBA},
    {0xAF, 0xBF},
    {0xB2, 0xB3},
    {0xBD, 0xBE},
}};

struct Tables {
    std::array<char16_t, 256> unicode{};
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    Utf8Table utf8{};

    Tables() {
        for (int b = 0; b < 256; ++b) {
            unicode[b] = b < 0x80   ? char16_t(b)
                         : b < 0xC0 ? kHigh80[b - 0x80]
                                    : char16_t(0x0410 + (b - 0xC0));
            upper[b] = lower[b] = static_cast<unsigned char>(b);
        }
        for (int b = 'a'; b <= 'z'; ++b) {
            upper[b] = static_cast<unsigned char>(b - 32);
            lower[b - 32] = static_cast<unsigned char>(b);
        }
        for (int b = 0xE0; b <= 0xFF; ++b) {
            upper[b] = static_cast<unsigned char>(b - 32);
            lower[b - 32] = static_cast<unsigned char>(b);
        }
        for (auto [up, low] : kCasePairs) {
            upper[low] = up;
            lower[up] = low;
        }
        for (int b = 0; b < 256; ++b) {
            std::string s;
            utf8::append(s, unicode[b]);
            std::uint32_t packed = 0;
            for (std::size_t i = 0; i < s.size(); ++i)
                packed |= std::uint32_t(static_cast<unsigned char>(s[i])) << (8 * i);
            utf8.packed[b] = packed;
            utf8.length[b] = static_cast<unsigned char>(s.size());
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

void appendReference(std::string& out, char32_t c) {
    out += "&#";
    out += std::to_string(static_cast<std::uint32_t>(c));
    out += ';';
}

} // namespace

char32_t toUnicode(unsigned char byte) { return tables().unicode[byte]; }

const Utf8Table& utf8Table() { return tables().utf8; }

int fromUnicode(char32_t c) {
    if (c < 0x80)
        return static_cast<int>(c);
    if (c >= 0x0410 && c <= 0x044F)
        return static_cast<int>(c - 0x0410 + 0xC0);
    for (int i = 0; i < 64; ++i)
        if (kHigh80[i] == c)
            return 0x80 + i;
    return -1;
}

std::u16string decode(std::string_view bytes) {
    const auto& t = tables().unicode;
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = t[static_cast<unsigned char>(bytes[i])];
    return out;
}

std::size_t decodeToUtf8(std::string_view bytes, char* out) {
    const Utf8Table& t = tables().utf8;
    // Each byte takes at most three bytes of UTF-8; one byte of slack at the end lets every
    // byte be stored with one 32-bit write.
    char* o = out;
    for (unsigned char b : bytes) {
        std::uint32_t packed = t.packed[b];
        std::memcpy(o, &packed, 4);
        o += t.length[b];
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t utf8Size(std::string_view bytes) {
    const Utf8Table& t = tables().utf8;
    std::size_t size = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (x & 0x8080808080808080ULL) {
            for (int i = 0; i < 8; ++i)
                size += t.length[static_cast<unsigned char>(p[i])];
        } else {
            size += 8;
        }
    }
    for (; p < end; ++p)
        size += t.length[static_cast<unsigned char>(*p)];
    return size;
}

void appendUtf8(std::string& out, std::string_view bytes) {
    // Sized exactly first: three bytes of room for each of a huge list entry's characters
    // would cost more to clear than the decoding itself.
    const std::size_t at = out.size(), size = utf8Size(bytes);
    // Every character is stored with one 32-bit write, so the last may run three bytes past.
    out.resize(at + size + 3);
    char* o = out.data() + at;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (x & 0x8080808080808080ULL) {
            o += decodeToUtf8(std::string_view(p, 8), o);
        } else {
            std::memcpy(o, p, 8);
            o += 8;
        }
    }
    decodeToUtf8(std::string_view(p, static_cast<std::size_t>(end - p)), o);
    out.resize(at + size);
}

std::string decodeToUtf8(std::string_view bytes) {
    std::string out;
    appendUtf8(out, bytes);
    return out;
}

namespace {
template <typename CodePoints> std::string encodeCodePoints(const CodePoints& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        int b = fromUnicode(c);
        if (b >= 0)
            out += static_cast<char>(b);
        else
            appendReference(out, c);
    }
    return out;
}
} // namespace

std::string encode(std::u16string_view text) {
    std::u32string points;
    points.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        points += c;
    }
    return encodeCodePoints(points);
}

std::string encodeFromUtf8(std::string_view utf8Text) {
    // The common case, plain ASCII, needs no decoding at all.
    std::size_t i = 0;
    while (i < utf8Text.size() && static_cast<unsigned char>(utf8Text[i]) < 0x80)
        ++i;
    if (i == utf8Text.size())
        return std::string(utf8Text);
    std::string out(utf8Text.substr(0, i));
    out += encodeCodePoints(utf8::decode(utf8Text.substr(i)));
    return out;
}

namespace {
// The unaccented letter of each of U+00C0 to U+017F, "?" where there is none.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOO?OUUUUY??aaaaaaaceeeeiiiidnooooo?ouuuuy?y"  // 00C0
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKk?LlLlLlLl" // 0100
    "LlNnNnNn???OoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz?";  // 0142
} // namespace

std::string encodeBestFit(std::string_view utf8Text) {
    std::string out;
    out.reserve(utf8Text.size());
    for (char32_t c : utf8::decode(utf8Text)) {
        int b = fromUnicode(c);
        if (b >= 0)
            out += static_cast<char>(b);
        else if (c >= 0xC0 && c <= 0x17F)
            out += kLatinBase[c - 0xC0];
        else
            out += '?';
    }
    return out;
}

unsigned char toUpper(unsigned char byte) { return tables().upper[byte]; }
unsigned char toLower(unsigned char byte) { return tables().lower[byte]; }

char32_t toUpper(char32_t c) {
    int b = fromUnicode(c);
    return b < 0 ? c : toUnicode(toUpper(static_cast<unsigned char>(b)));
}

char32_t toLower(char32_t c) {
    int b = fromUnicode(c);
    return b < 0 ? c : toUnicode(toLower(static_cast<unsigned char>(b)));
}

} // namespace core::cp1251
