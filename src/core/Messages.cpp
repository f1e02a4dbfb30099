#include "Messages.h"

#include "Cp1251.h"

namespace core {

std::string errorBoxText(std::string_view message) {
    std::string text(message);
    if (text.empty())
        return text;
    int code = cp1251::fromUnicode(utf8::last(text));
    if (code < 0 || code > '.')
        text += '.';
    // A message of megabytes (a path built on a huge list entry) is more than a box can lay
    // out at all: it would show nothing.
    if (utf8::length(text) <= kErrorBoxCharacters)
        return text;
    const std::u32string points = utf8::decode(text);
    const std::size_t head = kErrorBoxCharacters / 2;
    const std::size_t tail = kErrorBoxCharacters - head - 1;
    std::string shortened;
    for (std::size_t i = 0; i < head; ++i)
        utf8::append(shortened, points[i]);
    shortened += "…";
    for (std::size_t i = points.size() - tail; i < points.size(); ++i)
        utf8::append(shortened, points[i]);
    return shortened;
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
