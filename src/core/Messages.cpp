#include "Messages.h"

#include "Cp1251.h"
#include "Utf8.h"

namespace core {

std::string errorBoxText(std::string_view message) {
    if (message.empty())
        return {};
    const int code = cp1251::fromUnicode(utf8::last(message));
    const std::string_view stop = code < 0 || code > '.' ? "." : "";
    // A message of megabytes (a path built on a huge list entry) is more than a box can lay
    // out at all: it would show nothing. Only its two ends are decoded for the cut, since a
    // character takes four bytes at most, and the whole is never copied.
    if (message.size() + stop.size() <= kErrorBoxCharacters ||
        utf8::length(message) + stop.size() <= kErrorBoxCharacters) {
        std::string text;
        text.reserve(message.size() + stop.size());
        return text.append(message).append(stop);
    }
    const std::size_t head = kErrorBoxCharacters / 2;
    const std::size_t tail = kErrorBoxCharacters - head - 1 - stop.size();
    const std::u32string first = utf8::decode(message.substr(0, 4 * head));
    // One character more in the window, in case its first bytes belong to one before it.
    const std::size_t window = 4 * (tail + 1);
    const std::u32string last =
        utf8::decode(message.substr(message.size() > window ? message.size() - window : 0));
    std::string shortened;
    for (std::size_t i = 0; i < head; ++i)
        utf8::append(shortened, first[i]);
    shortened += "…";
    for (std::size_t i = last.size() - tail; i < last.size(); ++i)
        utf8::append(shortened, last[i]);
    return shortened.append(stop);
}

std::string applicationTitle(std::string_view executablePath) {
    std::size_t slash = executablePath.find_last_of("\\/");
    std::string_view name =
        slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::u32string points = utf8::decode(name);
    std::string title;
    for (std::size_t i = 0; i < points.size(); ++i)
        utf8::append(title, i == 0 ? points[i] : cp1251::toLower(points[i]));
    return title;
}

} // namespace core
