#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8, in which paths and the texts of the controls are held.
namespace core::utf8 {

// Code points of a UTF-8 text; each byte of a broken sequence decodes on its own to
// U+DC80 + byte, which matches no character of the code page.
std::u32string decode(std::string_view text);
void append(std::string& out, char32_t c);
std::size_t length(std::string_view text); // in code points
// The last code point, or 0 for an empty text.
char32_t last(std::string_view text);

} // namespace core::utf8
