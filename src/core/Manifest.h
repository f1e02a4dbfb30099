#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The manifest that the launcher keeps in the user's copy of the library: what it installed
// there, each file's SHA-256 and size, so that the next upgrade can tell the user's changes
// from the package's. A path is a file's place below the library folder, "/" between names,
// in the bytes the system gave (any byte but "/" and NUL may be in a name).
namespace core::manifest {

struct Entry {
    std::string hash; // 64 lowercase hexadecimal digits
    std::uint64_t size = 0;
    bool operator==(const Entry&) const = default;
};
using Manifest = std::map<std::string, Entry>; // by path, in byte order

// A path as the manifest and the launcher's messages write it, so that no name can break a
// line or show what it does not hold: "\" as "\\", tab, line feed and carriage return as
// "\t", "\n", "\r", every other control character and every byte that is not part of a
// whole UTF-8 character as "\xHH". Other text, spaces and Cyrillic included, stays as it is.
std::string escape(std::string_view path);
// The path that escape() wrote; nothing where text is not such a path.
std::optional<std::string> unescape(std::string_view text);

// A relative path that stays below its folder: no empty, "." or ".." name, no NUL.
bool isSafePath(std::string_view path);

// The manifest's bytes: a first line that says the paths are escaped, then one line a file,
// "HASH SIZE PATH", by path.
std::string write(const Manifest& manifest);

// What can be read of a manifest, in this format or in the earlier one (the same lines with
// the paths as they are, no first line). A line that cannot be read, an unsafe path, a line
// cut short at the end and a path given twice are left out: those files count as unknown.
Manifest read(std::string_view bytes);

} // namespace core::manifest
