// The launcher's manifest: whatever a damaged one holds, reading it gives only safe paths, and
// what is read, written again, reads back the same. Every name survives its escape.
#include "core/Manifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    namespace mf = core::manifest;
    mf::Manifest read = mf::read(bytes);
    for (const auto& [path, entry] : read)
        if (!mf::isSafePath(path) || entry.hash.size() != 64)
            std::abort();
    std::string written = mf::write(read);
    if (mf::read(written) != read)
        std::abort();
    std::string escaped = mf::escape(bytes);
    if (escaped.find_first_of(std::string_view("\n\r\t\0", 4)) != std::string::npos ||
        mf::unescape(escaped) != bytes)
        std::abort();
    return 0;
}
