// Normalising a text: no NUL and no lone CR or LF is left, normalising again changes nothing,
// and the one-pass decode agrees with normalising first and decoding after.
#include "core/Cp1251.h"
#include "core/Text.h"

#include <cstdint>
#include <cstdlib>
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
    if (core::text::normaliseToUtf8(content) != core::cp1251::decodeToUtf8(text))
        std::abort();
    return 0;
}
