#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finding a piece of text in the UTF-8 of a document, fast enough to cross a large document
// between two keystrokes: the text is never copied or folded, only the pattern is.
namespace core::search {

struct Options {
    bool matchCase = false;
    // The match is not part of a longer word: a pattern that begins (ends) with a letter,
    // digit or "_" does not match after (before) another one.
    bool wholeWord = false;
};

// Without regard to case, a character matches every character with the same simple case
// folding that takes as many bytes of UTF-8 (Ё and ё, I and i, Ґ and ґ; not the Kelvin sign
// and k), so that a match is always as long as the pattern. Bytes that are not UTF-8 match
// only themselves where they stand alone, not as part of a character.
class Pattern {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    Pattern() = default;
    Pattern(std::string_view utf8, Options options);

    bool empty() const { return length_ == 0; }
    // Bytes of every match.
    std::size_t length() const { return length_; }

    // The first match that starts at or after from and ends by to, or npos. The text around
    // the range still decides whether a match is a whole word.
    std::size_t next(std::string_view text, std::size_t from, std::size_t to) const;
    // The last match that starts at or after from and ends by to, or npos.
    std::size_t previous(std::string_view text, std::size_t from, std::size_t to) const;
    bool matchesAt(std::string_view text, std::size_t at) const;

private:
    struct Character {
        std::size_t offset = 0;              // in the pattern's bytes
        unsigned length = 0;                 // bytes, the same for every variant
        std::vector<std::uint32_t> variants; // each as up to four bytes, low first
    };
    bool bytesMatchAt(const char* at) const;
    // The match covers whole characters and, where asked, whole words.
    bool boundsAt(std::string_view text, std::size_t at) const;

    std::size_t length_ = 0;
    std::vector<Character> characters_;
    std::vector<std::size_t> loneBytes_; // offsets of the pattern's bytes that are not UTF-8
    std::string exact_;                  // the pattern itself, where each character has one variant
    bool oneVariant_ = true;
    bool wordStart_ = false; // whole words only and the pattern begins with a word character
    bool wordEnd_ = false;
    // Two bytes of every match, tried first: the last byte of the first character and the
    // last byte of the pattern, with the values they can take.
    std::size_t probeA_ = 0, probeB_ = 0;
    std::vector<unsigned char> valuesA_, valuesB_;
    bool tableA_[256] = {}, tableB_[256] = {};
};

// The simple case folding of a code point, where its folding takes as many bytes of UTF-8.
char32_t foldCase(char32_t c);
bool isWordCharacter(char32_t c);

} // namespace core::search
