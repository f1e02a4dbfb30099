#include "Resolver.h"

#include "Cp1251.h"
#include "Folders.h"
#include "Posix.h"
#include "Utf8.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace core::fs {

bool isRefusedInName(char32_t c) {
    return (c >= 1 && c <= 31) || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' ||
           c == '?' || c == '*';
}

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::u32string folded(std::string_view name) {
    std::u32string s = utf8::decode(name);
    for (char32_t& c : s)
        c = cp1251::toLower(c);
    return s;
}

bool holdsRefused(std::string_view name) {
    for (char32_t c : utf8::decode(name))
        if (isRefusedInName(c))
            return true;
    return false;
}

// The entry of folder whose name equals name but for letter case; the smallest such name
// when there are several, so the same path always finds the same file. "." and ".." are
// left out: they only ever match themselves, through the exact lookup. *error is set when the
// folder could not be read for want of descriptors or memory, which says nothing of the name.
std::optional<std::string> caseVariant(const std::string& folder, std::string_view name,
                                       bool mustBeFolder, int* error) {
    Dir dir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM)
            *error = errno;
        return std::nullopt;
    }
    const std::u32string wanted = folded(name);
    std::optional<std::string> best;
    while (const dirent* e = dir.next()) {
        std::string_view entry(e->d_name);
        if (entry == "." || entry == ".." || (best && entry >= *best))
            continue;
        if (folded(entry) != wanted)
            continue;
        if (mustBeFolder) {
            struct stat st;
            if (::stat(childPath(folder, entry).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        best = std::string(entry);
    }
    return best;
}

// A path as the names it holds: "\" and "/" both separate, and a run of them is one.
struct Names {
    std::vector<std::string_view> names;
    bool absolute = false;
    // With a separator at its end the path names a folder: every name is a folder's.
    bool endsInFolder = false;
};

Names splitNames(std::string_view path) {
    Names split;
    for (std::size_t i = 0; i < path.size();) {
        if (isSeparator(path[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        split.names.push_back(path.substr(i, end - i));
        i = end;
    }
    split.absolute = !path.empty() && isSeparator(path.front());
    split.endsInFolder = !path.empty() && isSeparator(path.back());
    return split;
}

// Walks the folders of a path that holds at least one name, down to its last name.
Resolved walk(const Names& path) {
    const std::vector<std::string_view>& names = path.names;
    if (!path.endsInFolder && holdsRefused(names.back()))
        return {Lookup::Refused, {}};

    std::string folder = path.absolute ? "/" : "";
    const std::size_t folders = path.endsInFolder ? names.size() : names.size() - 1;
    for (std::size_t i = 0; i < folders; ++i) {
        const std::string exact = childPath(folder, names[i]);
        struct stat st;
        if (::lstat(exact.c_str(), &st) == 0) {
            // The name exists as written (a base directory may hold ':' legally): it wins,
            // and it has to be a folder, or a link to one.
            if (::stat(exact.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return {Lookup::MissingFolder, {}};
            folder = exact;
            continue;
        }
        if (holdsRefused(names[i]))
            return {Lookup::Refused, {}};
        int error = 0;
        std::optional<std::string> variant = caseVariant(folder, names[i], true, &error);
        if (error)
            return {Lookup::Unlisted, {}, error};
        if (!variant)
            return {Lookup::MissingFolder, {}};
        folder = childPath(folder, *variant);
    }
    if (path.endsInFolder)
        return {Lookup::Found, folder};

    const std::string_view last = names.back();
    std::string exact = childPath(folder, last);
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0)
        return {Lookup::Found, exact};
    int error = 0;
    if (std::optional<std::string> variant = caseVariant(folder, last, false, &error))
        return {Lookup::Found, childPath(folder, *variant)};
    if (error)
        return {Lookup::Unlisted, {}, error};
    // A file saved here is created under the name as it was written.
    return {Lookup::MissingFile, exact};
}

} // namespace

Resolved resolve(std::string_view path) {
    // A character takes one to four bytes, so only a path in between needs counting; a huge
    // one is refused without being decoded.
    if (path.size() > 4 * kMaxPathLength ||
        (path.size() > kMaxPathLength && utf8::decode(path).size() > kMaxPathLength))
        return {Lookup::TooLong, {}};
    // No name can hold a NUL, and the system would cut the path there.
    if (path.find('\0') != std::string_view::npos)
        return {Lookup::Refused, {}};
    const Names split = splitNames(path);
    if (split.names.empty())
        return split.absolute ? Resolved{Lookup::Found, "/"} : Resolved{Lookup::MissingFolder, {}};
    return walk(split);
}

} // namespace core::fs
