#pragma once

// What the processor offers beyond the baseline, asked of the processor itself: the
// compiler's own test needs a newer run-time library.
#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace core::detail {

#if defined(__x86_64__)
inline bool hasSsse3() {
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_SSSE3);
    }();
    return has;
}

// AVX2 needs the processor and the system, which must save the wide registers.
inline bool hasAvx2() {
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE) || !(ecx & bit_AVX))
            return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        if ((low & 6) != 6)
            return false;
        return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_AVX2);
    }();
    return has;
}
#else
inline bool hasSsse3() { return false; }
inline bool hasAvx2() { return false; }
#endif

} // namespace core::detail
