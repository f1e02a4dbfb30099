// Normalising a text: no NUL and no lone CR or LF is left, normalising again changes nothing,
// the one-pass decode agrees with normalising first and decoding after, the sizes found
// beforehand are those of the results, and reading in pieces of any size changes nothing.
#include "core/Cp1251.h"
#include "core/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view content(reinterpret_cast<const char*>(data), size);
    std::string text = core::text::normalise(content);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\0')
            std::abort();
        if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            std::abort();
        if (c == '\n' && (i == 0 || text[i - 1] != '\r'))
            std::abort();
    }
    if (core::text::normalise(text) != text)
        std::abort();
    if (core::text::normalisedLength(content) != text.size())
        std::abort();
    const std::string utf8 = core::text::normaliseToUtf8(content);
    if (utf8 != core::cp1251::decodeToUtf8(text))
        std::abort();
    const core::text::Sizes sizes = core::text::measure(content);
    if (sizes.characters != text.size() || sizes.utf8 != utf8.size())
        std::abort();
    const std::size_t most = 1 + (size > 0 ? data[0] % 97 : 0);
    std::size_t at = 0;
    core::text::ReadPiece read = [&](char* out, std::size_t room) {
        std::size_t n = std::min({room, most, size - at});
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    };
    std::string joined;
    core::text::decode(read, [&](std::string_view piece) {
        joined.append(piece);
        return true;
    });
    at = 0;
    const core::text::Sizes again = core::text::measure(read);
    if (joined != utf8 || again.characters != sizes.characters || again.utf8 != sizes.utf8 ||
        again.bytes != sizes.bytes)
        std::abort();
    // Told how many bytes come before the NUL, the decode reads no further and finds the same.
    at = 0;
    joined.clear();
    core::text::decode(
        read,
        [&](std::string_view piece) {
            joined.append(piece);
            return true;
        },
        0, sizes.bytes);
    if (joined != utf8)
        std::abort();
    return 0;
}
