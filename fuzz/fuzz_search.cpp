// Searching a text: the fast scans in both directions find exactly the first and the last
// place, within any range, at which the pattern's own check says a match starts; a match
// found again from where it was found is found again; a match found matches without regard
// to case when it matches with regard to it.
#include "core/TextSearch.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const core::search::Options options{.matchCase = (data[0] & 1) != 0,
                                        .wholeWord = (data[0] & 2) != 0};
    const std::size_t patternLength = data[1] % 16;
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    if (rest.size() < patternLength + 2)
        return 0;
    const std::size_t from = static_cast<unsigned char>(rest[0]) % 8;
    const std::size_t cut = static_cast<unsigned char>(rest[1]) % 8;
    const std::string_view pattern = rest.substr(2, patternLength);
    const std::string_view text = rest.substr(2 + patternLength);
    const std::size_t to = text.size() > cut ? text.size() - cut : 0;

    const core::search::Pattern p(pattern, options);
    std::size_t first = core::search::Pattern::npos, last = first;
    for (std::size_t at = from; !pattern.empty() && at + pattern.size() <= to; ++at)
        if (p.matchesAt(text, at)) {
            if (first == core::search::Pattern::npos)
                first = at;
            last = at;
        }
    if (p.next(text, from, to) != first || p.previous(text, from, to) != last)
        std::abort();
    if (first != core::search::Pattern::npos) {
        if (p.next(text, first, to) != first)
            std::abort();
        core::search::Options folding = options;
        folding.matchCase = false;
        if (!core::search::Pattern(pattern, folding).matchesAt(text, first))
            std::abort();
    }
    return 0;
}
