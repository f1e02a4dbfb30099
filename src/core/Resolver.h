#pragma once

#include <string>
#include <string_view>

// Finding the file of a library path on a file system that is case-sensitive and separates
// with "/" only, by the rules of the system the library was made for: "\" and "/" both
// separate, runs of separators count as one, every name matches without regard to letter
// case (Latin and Cyrillic), names that system refuses are refused, and a path holds at most
// 259 characters.
namespace core::fs {

enum class Lookup {
    Found,         // native names an existing entry (file, folder or other)
    MissingFile,   // every folder exists; native is that folder + the last name as written
    MissingFolder, // a folder of the path does not exist, or is not a folder
    Refused,       // a name holds a character that the system refuses in names
    TooLong,       // more than 259 characters
    Unlisted,      // a folder could not be searched for the name: out of descriptors or memory
};

struct Resolved {
    Lookup status = Lookup::MissingFolder;
    std::string native; // the path to hand to the system; set for Found and MissingFile
    int error = 0;      // the errno behind Unlisted
};

inline constexpr std::size_t kMaxPathLength = 259;

// Characters refused in a name: < > : " | ? * and the codes 1 to 31.
bool isRefusedInName(char32_t c);

Resolved resolve(std::string_view path);

} // namespace core::fs
