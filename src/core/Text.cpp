#include "Text.h"

#include "Cp1251.h"
#include "Scan.h"

#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>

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

// How many bytes a mask marks with their high bit (a popcount without the instruction,
// which a portable build cannot assume).
std::size_t markedBytes(std::uint64_t mask) {
    return static_cast<std::size_t>(((mask >> 7) * detail::kOnes) >> 56);
}

#if defined(__SSE2__)
// The two 64-bit sums that _mm_sad_epu8 leaves, added.
std::size_t lanesSum(__m128i sums) {
    return static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

// How large the UTF-8 of the normalised text can grow: the bound is tight enough that a
// 20 MB document does not make the allocator map (and fault in) three times its size.
std::size_t utf8Bound(std::string_view bytes) {
    std::size_t extra = 8;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
#if defined(__SSE2__)
    // Per-lane counters of 8 bits, summed before any can overflow.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i highs = zero, breaks = zero;
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            highs = _mm_sub_epi8(highs, _mm_cmplt_epi8(x, zero));
            breaks =
                _mm_sub_epi8(breaks, _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        }
        const __m128i highSums = _mm_sad_epu8(highs, zero);
        const __m128i breakSums = _mm_sad_epu8(breaks, zero);
        extra += 2 * lanesSum(highSums) + lanesSum(breakSums);
    }
#endif
    for (; end - p >= 8; p += 8) {
        std::uint64_t x = detail::load8(p);
        // Two more bytes for a character outside ASCII, one more for a break (over-counting
        // is harmless).
        extra += 2 * markedBytes(x & detail::kHighs) +
                 markedBytes(detail::zeroBytes(x ^ (detail::kOnes * '\r')) |
                             detail::zeroBytes(x ^ (detail::kOnes * '\n')));
    }
    extra += 2 * static_cast<std::size_t>(end - p);
    return bytes.size() + extra;
}

} // namespace

std::string normalise(std::string_view bytes) {
    bytes = beforeNul(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    forEachRun(
        bytes, [&](std::string_view run) { out.append(run); }, [&] { out.append("\r\n"); });
    return out;
}

std::string normaliseToUtf8(std::string_view bytes) {
    bytes = beforeNul(bytes);
    // A line break grows from one byte to two at most, a character to three bytes at most;
    // eight spare bytes let plain text move eight bytes at a time and every other character
    // be stored with one 32-bit write.
    std::string out(utf8Bound(bytes), '\0');
    char* o = out.data();
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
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
        unsigned char b = static_cast<unsigned char>(*p);
        if (b == '\r' || b == '\n') {
            std::memcpy(o, "\r\n", 2);
            o += 2;
            p += (b == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
        } else {
            // A run of letters outside ASCII (a Russian word) goes through the table at once.
            const char* q = p + 1;
            while (q < end && static_cast<unsigned char>(*q) >= 0x80)
                ++q;
            o += cp1251::decodeToUtf8(std::string_view(p, static_cast<std::size_t>(q - p)), o);
            p = q;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::size_t normalisedLength(std::string_view bytes) {
    std::size_t n = 0;
    forEachRun(
        beforeNul(bytes), [&](std::string_view run) { n += run.size(); }, [&] { n += 2; });
    return n;
}

} // namespace core::text
