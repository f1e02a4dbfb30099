#include "LineList.h"

#include "Exceptions.h"
#include "Scan.h"

#include <bit>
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
    const char* bytes = list.bytes_.data();
    const std::size_t size = list.bytes_.size();
    std::size_t start = 0; // of the entry under way
    // A break at or past start ends an entry; the LF of a CR LF lies before the next start.
    auto endEntryAt = [&](std::size_t at) {
        if (at < start)
            return;
        list.spans_.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at - start)});
        start = at + 1 + (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n');
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // The breaks of 64 bytes at a time, as one mask: a line costs one bit, not one search.
    for (; size - i >= 64; i += 64)
        for (std::uint64_t breaks = detail::breakMask64(bytes + i); breaks; breaks &= breaks - 1)
            endEntryAt(i + static_cast<std::size_t>(std::countr_zero(breaks)));
#endif
    for (; i < size; ++i)
        if (bytes[i] == '\r' || bytes[i] == '\n')
            endEntryAt(i);
    if (start < size)
        list.spans_.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size - start)});
    if (nul && list.bytes_.empty())
        list.spans_.push_back({0, 0});
    return list;
}

} // namespace core
