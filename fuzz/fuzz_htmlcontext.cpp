// Where the caret stands, for any bytes and any caret: the name being typed ends at the
// caret, every name a lookup tries lies inside the text, and a stretch cut anywhere is read
// without reading past its ends.
#include "core/HtmlContext.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes place the caret; the copy makes the text's end the end of memory
    // that may be read.
    const std::size_t caretSeed = data[0] | (std::size_t{data[1]} << 8);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t caret = text.empty() ? 0 : caretSeed % (text.size() + 1);
    const std::string before = text.substr(0, caret);
    if (auto typed = core::html::typedAt(before))
        if (typed->from > typed->to || typed->to != before.size())
            std::abort();
    for (const auto& name : core::html::namesAt(text, caret))
        if (name.from >= name.to || name.to > text.size())
            std::abort();
    return 0;
}
