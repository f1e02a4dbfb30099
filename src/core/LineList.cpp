#include "LineList.h"

#include "Exceptions.h"
#include "Scan.h"

#include <limits>

namespace core {

LineList LineList::parse(std::string content) {
    if (content.size() >= std::numeric_limits<std::uint32_t>::max())
        throw unableToInsertLine();
    LineList list;
    list.bytes_ = std::move(content);
    // Most lists have lines of four bytes or more; reserving for that spares the copies of a
    // growing table, and pages of it that are never filled are never touched.
    list.spans_.reserve(list.bytes_.size() / 4 + 16);
    const char* begin = list.bytes_.data();
    const char* end = begin + list.bytes_.size();
    const char* p = begin;
    while (p < end) {
        const char* stop = detail::findBreak(p, end);
        list.spans_.push_back(
            {static_cast<std::uint32_t>(p - begin), static_cast<std::uint32_t>(stop - p)});
        if (stop == end || *stop == '\0')
            break;
        if (*stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        p = stop + 1;
        if (p < end && *p == '\0')
            break;
    }
    return list;
}

} // namespace core
