// Splitting a list file: the entries, joined again with CR LF, give back the content up to
// its first NUL, with only the line breaks changed.
#include "core/LineList.h"
#include "core/Text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    core::LineList list = core::LineList::parse(content);
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string_view entry = list[i];
        if (entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            std::abort();
        joined.append(entry);
        joined.append("\r\n");
    }
    // The normalised text ends with a break exactly when the content did; the list never
    // has an empty last entry for it.
    std::string text = core::text::normalise(content);
    if (text.empty() && !content.empty())
        text = "\r\n"; // a NUL at the very start still ends an entry, an empty one
    else if (!text.empty() && !(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0))
        text += "\r\n";
    if (joined != text)
        std::abort();
    return 0;
}
