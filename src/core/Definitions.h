#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What an offer of library names shows beside each one: the entry's definition, which its
// description opens with ("name — what it is", its further lines indented by four spaces).
// Bytes are Windows-1251, as the library's files hold them.
namespace core::lib {

// No definition runs longer than this; a longer one is cut at a space.
inline constexpr std::size_t kDefinitionMost = 400;

// The first line of a description and the lines that go on with it, joined by single
// spaces.
std::string definitionOf(std::string_view description);

// The definition in a description file, of which no more is read than a definition can
// take. Empty where the file cannot be read: an offer never reports a failure.
std::string readDefinition(std::string_view path) noexcept;

// Names compared without regard to letter case, Latin and Cyrillic.
bool sameLetters(std::string_view a, std::string_view b);
bool startsWithLetters(std::string_view name, std::string_view prefix);

} // namespace core::lib
