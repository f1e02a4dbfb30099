#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1251, the code page of every library file and document. The table gives each of
// the 256 bytes its own code point (0x98, unassigned, stands for U+0098), so bytes decoded
// and encoded again come back unchanged.
namespace core::cp1251 {

char32_t toUnicode(unsigned char byte);
// The byte that stands for a code point, or -1 where the code page has none.
int fromUnicode(char32_t c);

std::u16string decode(std::string_view bytes);
std::string decodeToUtf8(std::string_view bytes);
// The same, added to the end of out, and the size it takes there.
void appendUtf8(std::string& out, std::string_view bytes);
std::size_t utf8Size(std::string_view bytes);
// Writes the UTF-8 of bytes at out, which must have room for 3 * bytes.size() + 1 bytes;
// returns how many bytes it wrote.
std::size_t decodeToUtf8(std::string_view bytes, char* out);

// The UTF-8 of every byte, packed low byte first, with its length: lets a decoder store any
// character with one 32-bit write.
struct Utf8Table {
    std::array<std::uint32_t, 256> packed;
    std::array<unsigned char, 256> length;
};
const Utf8Table& utf8Table();
// Characters the code page lacks become numeric character references ("&#20013;"), which a
// browser shows as the character, so nothing typed is lost.
std::string encode(std::u16string_view text);
std::string encodeFromUtf8(std::string_view utf8);
// As the system's ANSI conversion gives text it takes from Unicode, such as registry values:
// a character the code page lacks becomes its best fit, a Latin letter without its accent
// (é: e), and "?" where there is none.
std::string encodeBestFit(std::string_view utf8);

// Upper and lower case for every letter of the code page, Latin and Cyrillic.
unsigned char toUpper(unsigned char byte);
unsigned char toLower(unsigned char byte);
// The same, lifted to code points; characters outside the code page are left alone.
char32_t toUpper(char32_t c);
char32_t toLower(char32_t c);

} // namespace core::cp1251
