#pragma once

#include <string>
#include <string_view>

// The text of a text pane as read from a file: every line break made CR LF (CR LF, a lone
// CR and a lone LF each count as one), and the text cut at its first NUL byte.
namespace core::text {

std::string normalise(std::string_view bytes);
// The same, decoded from Windows-1251 into the UTF-8 the editor panes hold, in one pass.
std::string normaliseToUtf8(std::string_view bytes);
// How many characters the normalised text holds, without building it.
std::size_t normalisedLength(std::string_view bytes);

} // namespace core::text
