#include "LineList.h"

#include "Exceptions.h"
#include "Scan.h"

#include <cstring>

namespace core {

LineList LineList::parse(std::string content) {
    // A NUL ends the list; nothing after it is kept. A NUL as the very first byte still ends
    // an entry, an empty one.
    const void* nul = std::memchr(content.data(), '\0', content.size());
    if (nul)
        content.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - content.data()));
    if (content.size() > kMaxBytes)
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
        if (stop == end)
            break;
        if (*stop == '\r' && stop + 1 < end && stop[1] == '\n')
            ++stop;
        p = stop + 1;
    }
    if (nul && list.bytes_.empty())
        list.spans_.push_back({0, 0});
    return list;
}

} // namespace core
