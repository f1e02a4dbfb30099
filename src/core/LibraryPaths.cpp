#include "LibraryPaths.h"

#include "Cp1251.h"

namespace core::lib {

std::string readPath(std::string_view base, std::string_view name) {
    std::string path(base);
    path += '\\';
    path += name;
    return path;
}

std::string descriptionPath(std::string_view base, std::string_view folder,
                            std::string_view entryCp1251) {
    // Built in one piece of memory, which a huge list entry makes worth the trouble.
    std::string path;
    path.reserve(base.size() + folder.size() + 2 + cp1251::utf8Size(entryCp1251) +
                 kDescriptionSuffix.size() + 3);
    path.append(base).append(1, '\\').append(folder).append(1, '\\');
    cp1251::appendUtf8(path, entryCp1251);
    path += kDescriptionSuffix;
    return path;
}

std::string tagListPath(std::string_view base) { return readPath(base, kTagList); }
std::string tagDescriptionPath(std::string_view base, std::string_view entry) {
    return descriptionPath(base, kTagDescriptions, entry);
}
std::string baseCodePath(std::string_view base) { return readPath(base, kBaseCode); }
std::string helpPath(std::string_view base) { return readPath(base, kHelp); }
std::string tagSyntaxPath(std::string_view base) { return readPath(base, kTagSyntax); }
std::string cssListPath(std::string_view base) { return readPath(base, kCssList); }
std::string cssDescriptionPath(std::string_view base, std::string_view entry) {
    return descriptionPath(base, kCssDescriptions, entry);
}
std::string propertiesPath(std::string_view base) { return readPath(base, kProperties); }
std::string filtersPath(std::string_view base) { return readPath(base, kFilters); }
std::string eventsPath(std::string_view base) { return readPath(base, kEvents); }
std::string dhtmlDescriptionPath(std::string_view base, std::string_view entry) {
    return descriptionPath(base, kDhtmlDescriptions, entry);
}

std::string tagListAppendPath(std::string_view base) {
    return std::string(base) + "/" + std::string(kTagList);
}
std::string tagSyntaxAppendPath(std::string_view base) {
    return std::string(base) + "/" + std::string(kTagSyntax);
}
std::string tagDescriptionWritePath(std::string_view base, std::string_view tagName) {
    return std::string(base) + "/" + std::string(kTagDescriptionsForWriting) + "/" +
           cp1251::decodeToUtf8(tagName) + std::string(kDescriptionSuffix);
}

bool staysInsideFolder(std::string_view entry) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (!entry.empty() && separator(entry.front()))
        return false;
    if (entry.size() >= 2 && entry[1] == ':' &&
        ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z')))
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (!separator(entry[i]))
            continue;
        if (entry.substr(start, i - start) == "..")
            return false;
        start = i + 1;
    }
    return true;
}

} // namespace core::lib
