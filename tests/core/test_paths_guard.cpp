#include "core/LibraryPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace lib = core::lib;

TEST(StaysInsideFolder, ByTheEntryAlone) {
    const std::pair<std::string, bool> rows[] = {
        // Ordinary names, and separators naming subfolders of the description folder.
        {"TABLE", true},
        {"", true},
        {" a b ", true},
        {"a\\b", true},
        {"a/b/c", true},
        {"a//b", true},
        {"\xD2\xE0\xE1", true},
        // Dots that are names, not a way up: the last part gets ".txt" after it.
        {"..", true},
        {"a/..", true},
        {"...", true},
        {"../", false},
        {"..a/b", true},
        {"a../b", true},
        {"./a", true},
        {".. /a", true},
        // A way up out of the folder.
        {"../x", false},
        {"..\\x", false},
        {"a/../../x", false},
        {"a\\..\\b", false},
        // Starting at a root.
        {"/etc/passwd", false},
        {"\\x", false},
        {"//server/share/x", false},
        {"C:x", false},
        {"c:\\x", false},
        {"1:x", true}, // not a drive; the resolver refuses the ":" anyway
        {"\xC0:x", true},
    };
    for (const auto& [entry, inside] : rows)
        EXPECT_EQ(lib::staysInsideFolder(entry), inside) << '"' << entry << '"';
}
