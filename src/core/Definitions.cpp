#include "Definitions.h"

#include "Cp1251.h"
#include "FileOps.h"

namespace core::lib {

namespace {

// Enough for a definition of the most bytes, its indentation and line breaks included.
constexpr std::size_t kReadMost = 4 * kDefinitionMost;

std::string_view withoutSpaces(std::string_view s) {
    const std::size_t from = s.find_first_not_of(" \t");
    if (from == std::string_view::npos)
        return {};
    return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

} // namespace

std::string definitionOf(std::string_view description) {
    std::string out;
    bool first = true;
    while (!description.empty()) {
        const std::size_t end = description.find_first_of("\r\n");
        const std::string_view line = description.substr(0, end);
        if (!first && !line.starts_with("    "))
            break;
        const std::string_view words = withoutSpaces(line);
        if (words.empty())
            break;
        if (!out.empty())
            out += ' ';
        out += words;
        first = false;
        if (end == std::string_view::npos)
            break;
        description.remove_prefix(end);
        // One line break, of whichever kind.
        if (description.starts_with("\r\n"))
            description.remove_prefix(2);
        else
            description.remove_prefix(1);
    }
    if (out.size() > kDefinitionMost) {
        const std::size_t space = out.rfind(' ', kDefinitionMost);
        out.resize(space == std::string::npos || space == 0 ? kDefinitionMost : space);
        out += "...";
    }
    return out;
}

std::string readDefinition(std::string_view path) noexcept {
    try {
        return definitionOf(fs::readWholeFile(path, kReadMost));
    } catch (...) {
        return {};
    }
}

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithLetters(a, b);
}

bool startsWithLetters(std::string_view name, std::string_view prefix) {
    if (name.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (cp1251::toLower(static_cast<unsigned char>(name[i])) !=
            cp1251::toLower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace core::lib
