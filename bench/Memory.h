#pragma once

// Peak memory of one step within a running benchmark, from the kernel's own counters: the
// high-water mark of resident memory is reset before the step and read after it.
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or -1.
inline long statusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kb = std::strtol(line + n + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// Memory freed before the step goes back to the system first, so that the step cannot reuse
// pages already counted as resident and seem to need less than it does.
class PeakMeter {
public:
    PeakMeter() {
        ::malloc_trim(0);
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            ok_ = std::fclose(f) == 0;
        }
        base_ = statusKb("VmRSS");
    }
    // Bytes the step added to resident memory at its peak, or -1 where it cannot be told.
    double peakBytes() const {
        long hwm = statusKb("VmHWM");
        return ok_ && hwm >= 0 && base_ >= 0 ? 1024.0 * static_cast<double>(hwm - base_) : -1;
    }

private:
    bool ok_ = false;
    long base_ = -1;
};

} // namespace bench
