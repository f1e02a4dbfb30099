#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// The error box's text: the message, with "." added when it is not empty and the
// Windows-1251 code of its last character is above that of "." (a character the code page
// lacks counts as above, as its stand-in would). Longer than the box shows, it keeps its
// start and its end, with "…" for the middle.
std::string errorBoxText(std::string_view message);
inline constexpr std::size_t kErrorBoxCharacters = 1000;

// The application's title from the executable's file name: the folder dropped, the name cut
// at its first ".", every character after the first in lower case.
std::string applicationTitle(std::string_view executablePath);

} // namespace core
