// The codec: any bytes decode and encode back to themselves, and any UTF-8 (broken or not)
// encodes to bytes that decode to the same characters, with the missing ones as references.
#include "core/Cp1251.h"
#include "core/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (core::cp1251::encodeFromUtf8(core::cp1251::decodeToUtf8(bytes)) != bytes)
        std::abort();
    if (core::cp1251::encode(core::cp1251::decode(bytes)) != bytes)
        std::abort();

    // Read as UTF-8: every character the code page holds survives; the others become "&#N;".
    std::string encoded = core::cp1251::encodeFromUtf8(bytes);
    std::string expected;
    for (char32_t c : core::utf8::decode(bytes)) {
        int b = core::cp1251::fromUnicode(c);
        if (b >= 0)
            expected += static_cast<char>(b);
        else
            expected += "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";";
    }
    if (encoded != expected)
        std::abort();
    return 0;
}
