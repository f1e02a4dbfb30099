#include "Text.h"

#include "Cp1251.h"
#include "Scan.h"

#include <cstring>

namespace core::text {
namespace {

std::string_view beforeNul(std::string_view bytes) {
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    return nul ? bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()))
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

} // namespace

std::string normalise(std::string_view bytes) {
    bytes = beforeNul(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    forEachRun(bytes, [&](std::string_view run) { out.append(run); }, [&] { out.append("\r\n"); });
    return out;
}

std::string normaliseToUtf8(std::string_view bytes) {
    bytes = beforeNul(bytes);
    // A line break grows from one byte to two at most, a character to three bytes at most;
    // the fourth spare byte lets every character be stored with one 32-bit write.
    std::string out(bytes.size() * 3 + 1, '\0');
    char* o = out.data();
    forEachRun(
        bytes,
        [&](std::string_view run) {
            std::size_t ascii = 0;
            while (ascii < run.size() && static_cast<unsigned char>(run[ascii]) < 0x80)
                ++ascii;
            std::memcpy(o, run.data(), ascii);
            o += ascii;
            if (ascii < run.size())
                o += cp1251::decodeToUtf8(run.substr(ascii), o);
        },
        [&] {
            std::memcpy(o, "\r\n", 2);
            o += 2;
        });
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::size_t normalisedLength(std::string_view bytes) {
    std::size_t n = 0;
    forEachRun(beforeNul(bytes), [&](std::string_view run) { n += run.size(); }, [&] { n += 2; });
    return n;
}

} // namespace core::text
