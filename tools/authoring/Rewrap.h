#pragma once

// Wraps the prose of a description (or of the help text) to a width, keeping the authoring
// rules: content indented two spaces, an item `name — text` whose further lines are indented
// four, a paragraph whose further lines are indented two, headings and empty lines as they
// are. Code is never touched: every line of an example section, the lines of a syntax section
// that are not items, and anything elsewhere that looks like markup or CSS.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rewrap {

enum class Kind { Blank, Definition, Heading, Code, Prose, Item };

struct Line {
    std::string text;
    Kind kind;
};

// Width of a line in pixels, indentation included.
using Measure = std::function<int(std::string_view utf8Line)>;

// The text (UTF-8, LF line breaks), wrapped so that every prose line fits limit where its
// words allow; one entry per line of the result.
std::vector<Line> rewrap(std::string_view utf8, int limit, const Measure& width);

// The lines joined again with LF, with the LF at the end that every source file has.
std::string joined(const std::vector<Line>& lines);

const char* kindName(Kind kind);

} // namespace rewrap
