#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core::detail {

static_assert(std::endian::native == std::endian::little, "the word scans read bytes low first");

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The classic bit trick: the high bit of each zero byte of x. Only the lowest marked byte is
// sure to be zero (a borrow can mark the byte above it), which is all the scans need.
inline std::uint64_t zeroBytes(std::uint64_t x) { return (x - kOnes) & ~x & kHighs; }

inline std::uint64_t load8(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// Marks bytes that end a line: CR, LF and NUL.
inline std::uint64_t breakBytes(std::uint64_t x) {
    return zeroBytes(x) | zeroBytes(x ^ (kOnes * '\r')) | zeroBytes(x ^ (kOnes * '\n'));
}

// The first CR, LF or NUL at or after p, or end.
inline const char* findBreak(const char* p, const char* end) {
    while (end - p >= 8) {
        if (std::uint64_t m = breakBytes(load8(p)))
            return p + (std::countr_zero(m) >> 3);
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

#if defined(__SSE2__)
// The CR and LF bytes among the 64 at p, byte i as bit i.
inline std::uint64_t breakMask64(const char* p) {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const unsigned bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf))));
        mask |= std::uint64_t(bits) << (16 * i);
    }
    return mask;
}
#endif

} // namespace core::detail
