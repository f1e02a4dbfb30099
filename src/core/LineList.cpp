#include "LineList.h"

#include "Scan.h"

namespace core {

LineList LineList::parse(std::string content) {
    LineList list;
    list.bytes_ = std::move(content);
    const char* begin = list.bytes_.data();
    const char* end = begin + list.bytes_.size();
    const char* p = begin;
    while (p < end) {
        const char* stop = detail::findBreak(p, end);
        list.spans_.push_back({static_cast<std::size_t>(p - begin), static_cast<std::size_t>(stop - p)});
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
