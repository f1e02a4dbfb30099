#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// Where the caret stands in an HTML page, for the reference at hand while writing: which kind
// of library name is being typed there, and which names lie under it for a lookup. The text
// is a stretch of the page around the caret, read as if the page began where the stretch
// does, so that the cost is that of the stretch and never of the page. Bytes are UTF-8 or
// any other code that keeps ASCII as it is; a byte above 0x7F counts as a letter.
namespace core::html {

// How much of the page before the caret is enough to tell where it stands: a comment, a
// script or a style sheet that began further back than this is taken for the page's text.
inline constexpr std::size_t kLookBehind = 64 * 1024;
// A name under the caret ends within this much after it.
inline constexpr std::size_t kLookAhead = 256;

enum class NameKind {
    Tag,
    CssProperty,
    // A DHTML name: a property, a filter or an event; the category named is looked in first.
    DhtmlProperty,
    DhtmlFilter,
    DhtmlEvent,
};

struct Name {
    NameKind kind;
    std::size_t from; // the name's bytes in the text
    std::size_t to;
    friend bool operator==(const Name&, const Name&) = default;
};

// The name being typed where text ends, which is the caret: a tag's name after "<" or "</",
// a CSS property's name in a style attribute or a style element, an event's name (from its
// "on") among a tag's attributes. Nothing where no name of the library fits, or where not a
// letter of one is typed yet.
std::optional<Name> typedAt(std::string_view text);

// The names that a lookup at caret tries, in order: a tag's name; a CSS property's name or
// value (the property); an attribute's name (a DHTML name, then the tag); a word of a script
// (a DHTML name, a dotted one as a filter first); a type selector of a style sheet (the tag).
// Empty where the caret is on no name: the page's text, a comment, an attribute's value.
std::vector<Name> namesAt(std::string_view text, std::size_t caret);

} // namespace core::html
