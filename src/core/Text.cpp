#include "Text.h"

#include "Cp1251.h"
#include "Cpu.h"
#include "Scan.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#include <tmmintrin.h>
#define TEGOPLET_SSSE3 1
#endif
#include <cstdint>
#include <cstring>
#include <memory>

namespace core::text {
namespace {

std::string_view beforeNul(std::string_view bytes) {
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul ? bytes.substr(
                     0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()))
               : bytes;
}

// Calls plain(run) for each stretch without line breaks and lineBreak() for each break.
template <typename Plain, typename Break>
void forEachRun(std::string_view bytes, Plain&& plain, Break&& lineBreak) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* stop = detail::findBreak(p, end);
        if (stop > p)
            plain(std::string_view(p, static_cast<std::size_t>(stop - p)));
        if (stop == end)
            break;
        lineBreak();
        p = stop + (*stop == '\r' && stop + 1 < end && stop[1] == '\n' ? 2 : 1);
    }
}

#if defined(__SSE2__)
// The two 64-bit sums that _mm_sad_epu8 leaves, added.
std::size_t lanesSum(__m128i sums) {
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

// Adds the 8-bit lanes of counts into total.
void addLanes(std::size_t& total, __m128i counts) {
    total += lanesSum(_mm_sad_epu8(counts, _mm_setzero_si128()));
}
#endif

// Where a decoder stands: the whole input (a break's neighbours may lie outside the block at
// hand), the next byte, and the output. The loops work on copies in registers: a store
// through a char pointer could otherwise change any of these as far as the compiler knows.
struct Cursor {
    const char* begin;
    const char* p;
    const char* end;
    char* o;
};

// One break, or one character outside ASCII that is not a Cyrillic letter: the slow cases of
// both decoders. The LF of a CR LF whose CR a wide block already wrote is written alone.
[[gnu::always_inline]] inline void decodeOne(const char* begin, const char*& p, const char* end,
                                             char*& o) {
    unsigned char b = static_cast<unsigned char>(*p);
    if (b == '\n' && p > begin && p[-1] == '\r') {
        *o++ = '\n';
        ++p;
    } else if (b == '\r' || b == '\n') {
        std::memcpy(o, "\r\n", 2);
        o += 2;
        p += (b == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    } else {
        const cp1251::Utf8Table& t = cp1251::utf8Table();
        std::uint32_t packed = t.packed[b];
        std::memcpy(o, &packed, 4);
        o += t.length[b];
        ++p;
    }
}

// Any CPU: plain ASCII moves eight or sixteen bytes at a time, the rest goes through the
// table a byte at a time.
void decodePortable(Cursor& c, const char* limit) {
    const char* const begin = c.begin;
    const char* const end = c.end;
    const char* p = c.p;
    char* o = c.o;
    while (p < end && limit - o >= 32) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int special = _mm_movemask_epi8(
                _mm_or_si128(x, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\r')),
                                             _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
            if (!special) {
                o += 16;
                p += 16;
                continue;
            }
            const int plain = std::countr_zero(static_cast<unsigned>(special));
            o += plain;
            p += plain;
        } else
#endif
            if (end - p >= 8) {
            std::uint64_t x = detail::load8(p);
            std::uint64_t special = (x & detail::kHighs) |
                                    detail::zeroBytes(x ^ (detail::kOnes * '\r')) |
                                    detail::zeroBytes(x ^ (detail::kOnes * '\n'));
            std::memcpy(o, p, 8);
            if (!special) {
                o += 8;
                p += 8;
                continue;
            }
            std::size_t plain = static_cast<std::size_t>(std::countr_zero(special) >> 3);
            o += plain;
            p += plain;
        }
        decodeOne(begin, p, end, o);
    }
    c.p = p;
    c.o = o;
}

#if defined(TEGOPLET_SSSE3)
// For eight bytes spread out as (first, second) byte pairs: the shuffle that keeps the first
// byte of each and the second byte of those marked, in order, and how many bytes it keeps.
struct Shuffles {
    alignas(16) std::array<std::array<std::uint8_t, 16>, 256> control{};
    std::array<std::uint8_t, 256> length{};

    constexpr Shuffles() {
        for (int mask = 0; mask < 256; ++mask) {
            int n = 0;
            for (int i = 0; i < 8; ++i) {
                control[mask][n++] = static_cast<std::uint8_t>(2 * i);
                if (mask & (1 << i))
                    control[mask][n++] = static_cast<std::uint8_t>(2 * i + 1);
            }
            length[mask] = static_cast<std::uint8_t>(n);
            while (n < 16)
                control[mask][n++] = 0x80;
        }
    }
};
constexpr Shuffles kShuffles;

// The two bytes of UTF-8 of each character 0x80..0xBF, in four rows of sixteen, and 0 as
// the first byte of those that take three.
struct MiddleRows {
    alignas(16) std::array<std::array<std::uint8_t, 16>, 4> lead{};
    alignas(16) std::array<std::array<std::uint8_t, 16>, 4> trail{};
};

const MiddleRows& middleRows() {
    static const MiddleRows rows = [] {
        MiddleRows r;
        for (int b = 0x80; b < 0xC0; ++b) {
            char32_t c = cp1251::toUnicode(static_cast<unsigned char>(b));
            int row = (b >> 4) & 3, col = b & 15;
            r.lead[row][col] = c < 0x800 ? static_cast<std::uint8_t>(0xC0 | (c >> 6)) : 0;
            r.trail[row][col] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        }
        return r;
    }();
    return rows;
}

__attribute__((target("ssse3"))) __m128i
lookUpRows(const std::array<std::array<std::uint8_t, 16>, 4>& rows, __m128i column, __m128i row) {
    __m128i out = _mm_setzero_si128();
    for (int i = 0; i < 4; ++i) {
        const __m128i values = _mm_shuffle_epi8(
            _mm_load_si128(reinterpret_cast<const __m128i*>(rows[i].data())), column);
        out = _mm_or_si128(out,
                           _mm_and_si128(_mm_cmpeq_epi8(row, _mm_set1_epi8(char(i << 4))), values));
    }
    return out;
}

// Russian text is ASCII, CR LF and the letters 0xC0..0xFF, which are U+0410..U+044F: two
// bytes of UTF-8 each, D0 90..D0 BF and D1 80..D1 8F. Those, and the other characters of two
// bytes (ё, «, », the no-break space), are worked out sixteen at a time. A block stops at its
// first lone CR or LF or character of three bytes, which goes the slow way.
__attribute__((target("ssse3"))) void decodeWide(Cursor& c, const char* limit) {
    const char* const begin = c.begin;
    const char* const end = c.end;
    const char* p = c.p;
    char* o = c.o;
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const __m128i belowC0 = _mm_set1_epi8(static_cast<char>(0xBF));
    const __m128i belowF0 = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i sixteen = _mm_set1_epi8(0x10), low6 = _mm_set1_epi8(0x3F);
    const __m128i low4 = _mm_set1_epi8(0x0F), rowBits = _mm_set1_epi8(0x30);
    const __m128i trailMark = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i leadD0 = _mm_set1_epi8(static_cast<char>(0xD0));
    const MiddleRows& middle = middleRows();
    // A block writes at most 32 bytes, and the slow case after a cut block four more. The
    // break test looks one byte ahead, so the last block is left to the portable loop.
    while (end - p > 16 && limit - o >= 40) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i isCr = _mm_cmpeq_epi8(x, cr), isLf = _mm_cmpeq_epi8(x, lf);
        // A CR before an LF, and an LF after a CR, stay as they are. Worked out for every
        // block: a branch on whether it holds a break would be a guess wrong every few lines.
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i previous = p > begin
                                     ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1))
                                     : _mm_slli_si128(x, 1);
        unsigned special = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(next, lf), isCr),
                                           _mm_andnot_si128(_mm_cmpeq_epi8(previous, cr), isLf))));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(x));
        if (high == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x);
            if (special == 0) {
                p += 16;
                o += 16;
                continue;
            }
            const int plain = std::countr_zero(special);
            p += plain;
            o += plain;
            decodeOne(begin, p, end, o);
            continue;
        }
        // Signed compares: a letter is above 0xBF, and so is all of ASCII.
        const __m128i isHigh = _mm_cmplt_epi8(x, zero);
        const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(x, belowC0), isHigh);
        __m128i first = _mm_sub_epi8(leadD0, _mm_cmpgt_epi8(x, belowF0));
        __m128i trail = _mm_or_si128(_mm_and_si128(_mm_add_epi8(x, sixteen), low6), trailMark);
        first = _mm_or_si128(_mm_and_si128(letter, first), _mm_andnot_si128(letter, x));
        unsigned twoBytes = static_cast<unsigned>(_mm_movemask_epi8(letter));
        if (const unsigned middles = high & ~twoBytes) {
            const __m128i isMiddle = _mm_andnot_si128(letter, isHigh);
            const __m128i column = _mm_and_si128(x, low4), row = _mm_and_si128(x, rowBits);
            const __m128i lead = lookUpRows(middle.lead, column, row);
            const __m128i second = lookUpRows(middle.trail, column, row);
            special |=
                middles & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lead, zero)));
            twoBytes |= middles;
            first = _mm_or_si128(_mm_and_si128(isMiddle, lead), _mm_andnot_si128(isMiddle, first));
            trail =
                _mm_or_si128(_mm_and_si128(isMiddle, second), _mm_andnot_si128(isMiddle, trail));
        }
        const unsigned lowMask = twoBytes & 0xFF, highMask = (twoBytes >> 8) & 0xFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_shuffle_epi8(_mm_unpacklo_epi8(first, trail),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kShuffles.control[lowMask].data()))));
        char* second = o + kShuffles.length[lowMask];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(second),
                         _mm_shuffle_epi8(_mm_unpackhi_epi8(first, trail),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              kShuffles.control[highMask].data()))));
        if (special == 0) {
            p += 16;
            o = second + kShuffles.length[highMask];
            continue;
        }
        const int plain = std::countr_zero(special);
        p += plain;
        // The lengths of the shuffles count the marks (a bit count would need the run-time
        // library on processors without the instruction).
        const unsigned before = twoBytes & ((1u << plain) - 1);
        o += plain + kShuffles.length[before & 0xFF] + kShuffles.length[before >> 8] - 16;
        decodeOne(begin, p, end, o);
    }
    c.p = p;
    c.o = o;
}

using detail::hasAvx2;
using detail::hasSsse3;

[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i
lookUpRows256(const std::array<std::array<std::uint8_t, 16>, 4>& rows, __m256i column,
              __m256i row) {
    __m256i out = _mm256_setzero_si256();
    for (int i = 0; i < 4; ++i) {
        const __m256i values =
            _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_load_si128(
                                    reinterpret_cast<const __m128i*>(rows[i].data()))),
                                column);
        out = _mm256_or_si256(
            out, _mm256_and_si256(_mm256_cmpeq_epi8(row, _mm256_set1_epi8(char(i << 4))), values));
    }
    return out;
}

// The shuffles of two groups of eight, one for each half.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i shuffles256(unsigned high,
                                                                                  unsigned low) {
    return _mm256_set_m128i(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.control[high].data())),
        _mm_load_si128(reinterpret_cast<const __m128i*>(kShuffles.control[low].data())));
}

// The same as decodeWide, thirty-two bytes at a time. The first block of a text is left to
// decodeWide, whose break test needs no byte before it.
__attribute__((target("avx2"))) void decodeWider(Cursor& c, const char* limit) {
    const char* const begin = c.begin;
    const char* const end = c.end;
    const char* p = c.p;
    char* o = c.o;
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i belowC0 = _mm256_set1_epi8(static_cast<char>(0xBF));
    const __m256i belowF0 = _mm256_set1_epi8(static_cast<char>(0xEF));
    const __m256i sixteen = _mm256_set1_epi8(0x10), low6 = _mm256_set1_epi8(0x3F);
    const __m256i low4 = _mm256_set1_epi8(0x0F), rowBits = _mm256_set1_epi8(0x30);
    const __m256i trailMark = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i leadD0 = _mm256_set1_epi8(static_cast<char>(0xD0));
    const MiddleRows& middle = middleRows();
    // A block writes at most 64 bytes, and the slow case after a cut block four more.
    while (p > begin && end - p > 32 && limit - o >= 72) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
        const __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
        const __m256i isCr = _mm256_cmpeq_epi8(x, cr), isLf = _mm256_cmpeq_epi8(x, lf);
        unsigned special = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), isCr),
                            _mm256_andnot_si256(_mm256_cmpeq_epi8(previous, cr), isLf))));
        const unsigned high = static_cast<unsigned>(_mm256_movemask_epi8(x));
        if (high == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), x);
            if (special == 0) {
                p += 32;
                o += 32;
                continue;
            }
            const int plain = std::countr_zero(special);
            p += plain;
            o += plain;
            decodeOne(begin, p, end, o);
            continue;
        }
        const __m256i isHigh = _mm256_cmpgt_epi8(zero, x);
        const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(x, belowC0), isHigh);
        __m256i first = _mm256_sub_epi8(leadD0, _mm256_cmpgt_epi8(x, belowF0));
        __m256i trail =
            _mm256_or_si256(_mm256_and_si256(_mm256_add_epi8(x, sixteen), low6), trailMark);
        first = _mm256_or_si256(_mm256_and_si256(letter, first), _mm256_andnot_si256(letter, x));
        unsigned twoBytes = static_cast<unsigned>(_mm256_movemask_epi8(letter));
        if (const unsigned middles = high & ~twoBytes) {
            const __m256i isMiddle = _mm256_andnot_si256(letter, isHigh);
            const __m256i column = _mm256_and_si256(x, low4), row = _mm256_and_si256(x, rowBits);
            const __m256i lead = lookUpRows256(middle.lead, column, row);
            const __m256i second = lookUpRows256(middle.trail, column, row);
            special |= middles &
                       static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lead, zero)));
            twoBytes |= middles;
            first = _mm256_or_si256(_mm256_and_si256(isMiddle, lead),
                                    _mm256_andnot_si256(isMiddle, first));
            trail = _mm256_or_si256(_mm256_and_si256(isMiddle, second),
                                    _mm256_andnot_si256(isMiddle, trail));
        }
        // Unpacking works within each half: the low pairs are bytes 0..7 and 16..23, the
        // high ones 8..15 and 24..31.
        const unsigned m0 = twoBytes & 0xFF, m1 = (twoBytes >> 8) & 0xFF;
        const unsigned m2 = (twoBytes >> 16) & 0xFF, m3 = twoBytes >> 24;
        const __m256i low =
            _mm256_shuffle_epi8(_mm256_unpacklo_epi8(first, trail), shuffles256(m2, m0));
        const __m256i upper =
            _mm256_shuffle_epi8(_mm256_unpackhi_epi8(first, trail), shuffles256(m3, m1));
        char* at = o;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(low));
        at += kShuffles.length[m0];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(upper));
        at += kShuffles.length[m1];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_extracti128_si256(low, 1));
        at += kShuffles.length[m2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_extracti128_si256(upper, 1));
        at += kShuffles.length[m3];
        if (special == 0) {
            p += 32;
            o = at;
            continue;
        }
        const int plain = std::countr_zero(special);
        const unsigned before = twoBytes & static_cast<unsigned>((std::uint64_t(1) << plain) - 1);
        p += plain;
        o += plain + kShuffles.length[before & 0xFF] + kShuffles.length[(before >> 8) & 0xFF] +
             kShuffles.length[(before >> 16) & 0xFF] + kShuffles.length[before >> 24] - 32;
        decodeOne(begin, p, end, o);
    }
    c.p = p;
    c.o = o;
}
#endif

// What the size of a text depends on: its breaks, its CR LF pairs, its characters outside
// ASCII, and those of them that take three bytes.
struct Counts {
    std::size_t breaks = 0, pairs = 0, high = 0, longer = 0;
    bool nul = false; // a NUL came up, so the text ends before what was counted
};

// Counts from p to end; returns end.
const char* countPortable(const char* p, const char* end, Counts& n) {
    const cp1251::Utf8Table& t = cp1251::utf8Table();
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    const __m128i belowC0 = _mm_set1_epi8(static_cast<char>(0xBF));
    // 8-bit counters per lane, summed before any can overflow. The pair test looks one byte
    // ahead, so the last block is left to the loop below.
    __m128i zeros = zero;
    while (end - p > 16) {
        __m128i breaks = zero, pairs = zero, high = zero;
        for (int i = 0; i < 255 && end - p > 16; ++i, p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i isCr = _mm_cmpeq_epi8(x, cr);
            const __m128i isHigh = _mm_cmplt_epi8(x, zero);
            zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(x, zero));
            breaks = _mm_sub_epi8(breaks, _mm_or_si128(isCr, _mm_cmpeq_epi8(x, lf)));
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf)));
            high = _mm_sub_epi8(high, isHigh);
            // Only the characters 0x80..0xBF can take three bytes; they are rare in any text.
            unsigned middle = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpgt_epi8(x, belowC0), isHigh)));
            for (; middle; middle &= middle - 1)
                n.longer += t.length[static_cast<unsigned char>(p[std::countr_zero(middle)])] - 2u;
        }
        addLanes(n.breaks, breaks);
        addLanes(n.pairs, pairs);
        addLanes(n.high, high);
    }
    n.nul |= _mm_movemask_epi8(zeros) != 0;
#endif
    for (; p < end; ++p) {
        unsigned char b = static_cast<unsigned char>(*p);
        n.nul |= b == 0;
        n.breaks += b == '\r' || b == '\n';
        n.pairs += b == '\r' && p + 1 < end && p[1] == '\n';
        n.high += b >= 0x80;
        n.longer += b >= 0x80 ? t.length[b] - 2u : 0;
    }
    return p;
}

#if defined(TEGOPLET_SSSE3)
// The characters of three bytes among 0x80..0xBF, as a table lookup: for each low nibble,
// a bit for each of the four rows 0x8_..0xB_ where it is one of them.
struct LongerLookup {
    alignas(16) std::array<std::uint8_t, 16> rowBit{};
    alignas(16) std::array<std::uint8_t, 16> columnRows{};
};

const LongerLookup& longerLookup() {
    static const LongerLookup lookup = [] {
        LongerLookup l;
        const cp1251::Utf8Table& t = cp1251::utf8Table();
        for (int row = 0; row < 4; ++row) {
            l.rowBit[8 + row] = static_cast<std::uint8_t>(1 << row);
            for (int col = 0; col < 16; ++col)
                if (t.length[0x80 + 16 * row + col] == 3)
                    l.columnRows[col] |= static_cast<std::uint8_t>(1 << row);
        }
        return l;
    }();
    return lookup;
}

// The same with the characters of three bytes looked up sixteen at a time. Stops where the
// blocks end; the portable loop takes the rest.
__attribute__((target("ssse3"))) const char* countWide(const char* p, const char* end, Counts& n) {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    const __m128i low4 = _mm_set1_epi8(0x0F), one = _mm_set1_epi8(1);
    const LongerLookup& l = longerLookup();
    const __m128i rowBit = _mm_load_si128(reinterpret_cast<const __m128i*>(l.rowBit.data()));
    const __m128i columnRows =
        _mm_load_si128(reinterpret_cast<const __m128i*>(l.columnRows.data()));
    __m128i zeros = zero;
    while (end - p > 16) {
        __m128i breaks = zero, pairs = zero, high = zero, longer = zero;
        for (int i = 0; i < 255 && end - p > 16; ++i, p += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
            const __m128i isCr = _mm_cmpeq_epi8(x, cr);
            zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(x, zero));
            breaks = _mm_sub_epi8(breaks, _mm_or_si128(isCr, _mm_cmpeq_epi8(x, lf)));
            pairs = _mm_sub_epi8(pairs, _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf)));
            high = _mm_sub_epi8(high, _mm_cmplt_epi8(x, zero));
            const __m128i row = _mm_shuffle_epi8(rowBit, _mm_and_si128(_mm_srli_epi16(x, 4), low4));
            const __m128i rows = _mm_shuffle_epi8(columnRows, _mm_and_si128(x, low4));
            longer = _mm_add_epi8(longer, _mm_min_epu8(_mm_and_si128(row, rows), one));
        }
        addLanes(n.breaks, breaks);
        addLanes(n.pairs, pairs);
        addLanes(n.high, high);
        addLanes(n.longer, longer);
    }
    n.nul |= _mm_movemask_epi8(zeros) != 0;
    return p;
}

[[gnu::always_inline]] __attribute__((target("avx2"))) inline void addLanes256(std::size_t& total,
                                                                               __m256i counts) {
    const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
    total += static_cast<std::size_t>(_mm256_extract_epi64(sums, 0)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 1)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 2)) +
             static_cast<std::size_t>(_mm256_extract_epi64(sums, 3));
}

// The same, thirty-two bytes at a time.
__attribute__((target("avx2"))) const char* countWider(const char* p, const char* end, Counts& n) {
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low4 = _mm256_set1_epi8(0x0F), one = _mm256_set1_epi8(1);
    const LongerLookup& l = longerLookup();
    const __m256i rowBit = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(l.rowBit.data())));
    const __m256i columnRows = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(l.columnRows.data())));
    __m256i zeros = zero;
    while (end - p > 32) {
        __m256i breaks = zero, pairs = zero, high = zero, longer = zero;
        for (int i = 0; i < 255 && end - p > 32; ++i, p += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
            const __m256i isCr = _mm256_cmpeq_epi8(x, cr);
            zeros = _mm256_or_si256(zeros, _mm256_cmpeq_epi8(x, zero));
            breaks = _mm256_sub_epi8(breaks, _mm256_or_si256(isCr, _mm256_cmpeq_epi8(x, lf)));
            pairs = _mm256_sub_epi8(pairs, _mm256_and_si256(isCr, _mm256_cmpeq_epi8(next, lf)));
            high = _mm256_sub_epi8(high, _mm256_cmpgt_epi8(zero, x));
            const __m256i row =
                _mm256_shuffle_epi8(rowBit, _mm256_and_si256(_mm256_srli_epi16(x, 4), low4));
            const __m256i rows = _mm256_shuffle_epi8(columnRows, _mm256_and_si256(x, low4));
            longer = _mm256_add_epi8(longer, _mm256_min_epu8(_mm256_and_si256(row, rows), one));
        }
        addLanes256(n.breaks, breaks);
        addLanes256(n.pairs, pairs);
        addLanes256(n.high, high);
        addLanes256(n.longer, longer);
    }
    n.nul |= _mm256_movemask_epi8(zeros) != 0;
    return p;
}
#endif

} // namespace

std::string normalise(std::string_view bytes) {
    bytes = beforeNul(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    forEachRun(
        bytes, [&](std::string_view run) { out.append(run); }, [&] { out.append("\r\n"); });
    return out;
}

namespace {
Counts count(std::string_view bytes) {
    Counts n;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
#if defined(TEGOPLET_SSSE3)
    if (hasAvx2())
        p = countWider(p, end, n);
    if (hasSsse3())
        p = countWide(p, end, n);
#endif
    countPortable(p, end, n);
    return n;
}
} // namespace

Sizes measure(std::string_view bytes) {
    // The NUL that ends a text is looked for while counting, and only a text that has one
    // is counted again, up to it.
    Counts n = count(bytes);
    if (n.nul) {
        bytes = beforeNul(bytes);
        n = count(bytes);
    }
    // A pair stays two characters; a lone CR or LF becomes two.
    Sizes sizes;
    sizes.bytes = bytes.size();
    sizes.characters = bytes.size() + n.breaks - 2 * n.pairs;
    sizes.utf8 = sizes.characters + n.high + n.longer;
    return sizes;
}

std::size_t normalisedLength(std::string_view bytes) { return measure(bytes).characters; }

Utf8Pieces::Utf8Pieces(std::string_view bytes)
    : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + beforeNul(bytes).size()) {}

Utf8Pieces::Utf8Pieces(std::string_view bytes, NoNul)
    : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()) {}

std::size_t Utf8Pieces::next(char* out, std::size_t room) {
    Cursor c{begin_, p_, end_, out};
    const char* limit = out + room;
#if defined(TEGOPLET_SSSE3)
    if (hasSsse3()) {
        if (hasAvx2()) {
            // The first block goes sixteen at a time, the rest thirty-two.
            if (c.p == c.begin)
                decodeWide(c, std::min<const char*>(limit, c.o + 72));
            decodeWider(c, limit);
        }
        decodeWide(c, limit);
    }
#endif
    decodePortable(c, limit);
    // The wide blocks leave a CR LF as it is, and may stop between the two.
    if (c.o > out && c.o[-1] == '\r' && c.p < c.end && *c.p == '\n')
        *c.o++ = *c.p++;
    p_ = c.p;
    return static_cast<std::size_t>(c.o - out);
}

namespace {

// Input pieces of this size and their decoded text stay in the processor's cache.
constexpr std::size_t kChunk = 128 * 1024;

// Calls body with each piece that read gives, of at most limit bytes in all, cut at the
// first NUL where findNul asks for it. A CR that ends a piece is kept back for the next one,
// so that a CR LF never falls apart between two. Body returns false to stop.
template <typename Body>
void forEachChunk(const ReadPiece& read, std::size_t limit, bool findNul, Body&& body) {
    std::unique_ptr<char[]> buffer(new char[kChunk + 1]);
    std::size_t carried = 0, total = 0;
    for (;;) {
        const std::size_t n = read(buffer.get() + carried, std::min(kChunk, limit - total));
        total += n;
        std::string_view chunk(buffer.get(), carried + n);
        bool last = n == 0 || total == limit;
        if (const void* nul = findNul ? std::memchr(chunk.data(), '\0', chunk.size()) : nullptr) {
            chunk = chunk.substr(
                0, static_cast<std::size_t>(static_cast<const char*>(nul) - chunk.data()));
            last = true;
        }
        carried = !last && !chunk.empty() && chunk.back() == '\r';
        if (carried)
            chunk.remove_suffix(1);
        if (!chunk.empty() && !body(chunk))
            return;
        if (last)
            return;
        if (carried)
            buffer[0] = '\r';
    }
}

} // namespace

Sizes measure(const ReadPiece& read) {
    Sizes total;
    // The count itself finds the NUL that ends the text.
    forEachChunk(read, std::string::npos, false, [&](std::string_view chunk) {
        Sizes part = measure(chunk);
        total.bytes += part.bytes;
        total.characters += part.characters;
        total.utf8 += part.utf8;
        return part.bytes == chunk.size();
    });
    return total;
}

void decode(const ReadPiece& read, const std::function<bool(std::string_view)>& take,
            std::size_t room, std::size_t bytes) {
    // Room for the text of at least one whole piece of input.
    const std::size_t onePiece = 3 * kChunk + Utf8Pieces::kSlack;
    room = std::max(room, onePiece);
    std::unique_ptr<char[]> out(new char[room]);
    std::size_t used = 0;
    bool going = true;
    const bool known = bytes != std::string::npos;
    forEachChunk(read, bytes, !known, [&](std::string_view chunk) {
        Utf8Pieces pieces = known ? Utf8Pieces(chunk, Utf8Pieces::NoNul{}) : Utf8Pieces(chunk);
        while (!pieces.done()) {
            if (room - used < onePiece) {
                going = take(std::string_view(out.get(), used));
                used = 0;
                if (!going)
                    return false;
            }
            used += pieces.next(out.get() + used, room - used);
        }
        return true;
    });
    if (going && used > 0)
        take(std::string_view(out.get(), used));
}

std::string normaliseToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(measure(bytes).utf8);
    Utf8Pieces pieces(bytes);
    char piece[4096];
    while (!pieces.done())
        out.append(piece, pieces.next(piece, sizeof piece));
    return out;
}

} // namespace core::text
