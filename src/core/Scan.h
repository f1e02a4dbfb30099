#pragma once

#include <cstdint>
#include <cstring>

namespace core::detail {

// Word-at-a-time test for a zero byte, the classic bit trick.
inline std::uint64_t zeroBytes(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    return (x - ones) & ~x & highs;
}

// The first CR, LF or NUL at or after p, or end.
inline const char* findBreak(const char* p, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (zeroBytes(x) | zeroBytes(x ^ (ones * '\r')) | zeroBytes(x ^ (ones * '\n')))
            break;
        p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n' && *p != '\0')
        ++p;
    return p;
}

} // namespace core::detail
