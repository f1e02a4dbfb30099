// Deciding a document's encoding and the text it shows: the check of UTF-8 agrees with the
// code-point decoder at every width and in pieces of any size; detection read in pieces
// agrees with detection of the whole; and whatever the bytes, a file opened in UTF-8 or UTF-16
// and saved unchanged gets back every byte, its mark included.
#include "core/Encoding.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace enc = core::encoding;

namespace {

bool referenceValid(std::string_view bytes) {
    for (char32_t c : core::utf8::decode(bytes))
        if (c >= 0xDC80 && c <= 0xDCFF)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t most = 1 + (size > 0 ? data[0] % 61 : 0);

    const bool valid = referenceValid(bytes);
    for (int width : {32, 16, 1}) {
        enc::Utf8Check whole(width);
        whole.feed(bytes);
        if (whole.finish() != valid)
            std::abort();
        enc::Utf8Check pieces(width);
        for (std::size_t at = 0; at < size; at += most)
            pieces.feed(bytes.substr(at, most));
        if (pieces.finish() != valid)
            std::abort();
    }

    std::size_t at = 0;
    const core::text::ReadPiece read = [&](char* out, std::size_t room) {
        const std::size_t n = std::min({room, most, size - at});
        std::memcpy(out, data + at, n);
        at += n;
        return n;
    };
    if (enc::detect(read).encoding != enc::detect(bytes))
        std::abort();

    for (enc::Encoding e : enc::kEncodings) {
        if (e == enc::Encoding::Windows1251)
            continue;
        const std::string file = std::string(enc::byteOrderMark(e)) + std::string(bytes);
        const std::string pane = enc::toPane(file, e);
        const enc::Encoded saved = enc::fromPane(pane, e);
        if (saved.bytes != file || saved.references != 0 || saved.replaced != 0)
            std::abort();
        if (e == enc::Encoding::Utf16Le || e == enc::Encoding::Utf16Be) {
            std::size_t from = 0;
            std::string joined;
            const core::text::ReadPiece readFile = [&](char* out, std::size_t room) {
                const std::size_t n = std::min({room, most, file.size() - from});
                std::memcpy(out, file.data() + from, n);
                from += n;
                return n;
            };
            const core::text::Sizes sizes = enc::decodeUtf16(readFile, e == enc::Encoding::Utf16Be,
                                                             [&](std::string_view piece) {
                                                                 joined.append(piece);
                                                                 return true;
                                                             });
            if (joined != pane || sizes.utf8 != pane.size() || sizes.bytes != size)
                std::abort();
        }
    }
    return 0;
}
