#include "Rewrap.h"

#include <core/Utf8.h>

#include <algorithm>
#include <cctype>

namespace rewrap {

namespace {

const std::string kDash = "\u2014";
const std::string kItemDash = " \u2014 ";

std::size_t indentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

bool isCyrillic(char32_t c) { return c >= 0x400 && c <= 0x4FF; }

bool hasCyrillic(std::string_view s) {
    for (char32_t c : core::utf8::decode(s))
        if (isCyrillic(c))
            return true;
    return false;
}

std::string_view trimmedRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// A whole line of markup, CSS or script, which only its author can break where it stays valid.
bool looksLikeCode(std::string_view line) {
    line = trimmedRight(line);
    if (line.empty())
        return false;
    if (contains(line, "{") || contains(line, "}") || contains(line, "/*") ||
        contains(line, "*/") || contains(line, "<!--") || contains(line, "-->"))
        return true;
    if (line.front() == '<' && line.back() == '>' &&
        (contains(line, "</") || contains(line, "/>") || contains(line, "=") ||
         !contains(line, " ")))
        return true;
    if (line.ends_with(");") || line.ends_with("(") || line.ends_with("{"))
        return true;
    if (!hasCyrillic(line))
        return line.find_first_of("<>=;:(){}&|$") != std::string_view::npos;
    return false;
}

// `name — text`: a short name, not a sentence that happens to hold a dash.
bool splitItem(std::string_view text, std::string& name, std::string& rest) {
    // A name too long to share its line ends the line with its dash.
    const std::string endDash = " " + kDash;
    std::size_t at = text.find(kItemDash);
    if (at == std::string_view::npos && text.ends_with(endDash))
        at = text.size() - endDash.size();
    if (at == std::string_view::npos || at == 0)
        return false;
    if (text.front() == '<' && text.back() == '>')
        return false;
    std::string_view n = text.substr(0, at);
    // A quoted caption is a name however many words it has.
    const bool quoted = n.size() > 1 && n.front() == '"' && n.back() == '"' &&
                        std::count(n.begin(), n.end(), '"') == 2;
    const auto words = quoted ? 1 : std::count(n.begin(), n.end(), ' ') + 1;
    if (words > 4 || contains(n, ". ") || n.back() == ',')
        return false;
    // "Первое значение — по горизонтали": a sentence, not a name; "Отменяется: да — …" is a
    // label with its value, which is a name.
    const std::u32string first = core::utf8::decode(n.substr(0, 2));
    if (words > 1 && !first.empty() && first.front() >= 0x410 && first.front() <= 0x42F &&
        !contains(n, ": "))
        return false;
    name = std::string(n);
    rest = at + kItemDash.size() <= text.size() ? std::string(text.substr(at + kItemDash.size()))
                                                : std::string();
    return true;
}

bool isLowerLetter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= 0x430 && c <= 0x44F) || c == 0x451;
}

// A line that goes on with the paragraph of the line before: that one stops short of a full
// stop, colon or the like, or stops at an abbreviation's dot or a colon before a lower-case
// word.
bool continues(std::string_view before, std::string_view line) {
    before = trimmedRight(before);
    if (before.empty())
        return false;
    const char last = before.back();
    if (std::string_view(".:;!?").find(last) == std::string_view::npos)
        return true;
    const std::u32string next = core::utf8::decode(line.substr(0, 4));
    std::string name, rest;
    return (last == '.' || last == ':') && !next.empty() && isLowerLetter(next.front()) &&
           !splitItem(line, name, rest);
}

// "в", "и", "(у": a word that should not end a line.
bool isOneLetterWord(std::string_view word) {
    std::u32string c = core::utf8::decode(word);
    while (c.size() > 1 &&
           std::u32string_view(U"(\u00AB\"'").find(c.front()) != std::u32string::npos)
        c.erase(0, 1);
    return c.size() == 1 && isCyrillic(c.front());
}

// "margin: ...", "-ms-filter: ...": the syntax line of a property.
bool isDeclaration(std::string_view line) {
    std::size_t i = line.starts_with("-") ? 1 : 0;
    if (i >= line.size() || !std::islower(static_cast<unsigned char>(line[i])))
        return false;
    while (i < line.size() && (std::islower(static_cast<unsigned char>(line[i])) ||
                               std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '-'))
        ++i;
    return i < line.size() && line[i] == ':';
}

// A word that begins a tag and does not close it: "<a" of "<a href="#">".
bool opensTag(std::string_view word) {
    const std::size_t i = word.rfind('<');
    if (i == std::string_view::npos || i + 1 >= word.size())
        return false;
    const unsigned char next = static_cast<unsigned char>(word[i + 1]);
    return (std::isalpha(next) || next == '/' || next == '!') &&
           word.find('>', i) == std::string_view::npos;
}

// The pieces a line may be broken between: words, with a tag that holds spaces kept whole, a
// dash kept with the word before it and a one-letter word with the word after it.
std::vector<std::string> piecesOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > i)
            words.emplace_back(text.substr(i, end - i));
        i = end;
    }
    std::vector<std::string> tags;
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string piece = words[w];
        if (opensTag(piece)) {
            std::size_t close = w + 1;
            while (close < words.size() && !contains(words[close], ">"))
                ++close;
            if (close < words.size()) {
                for (++w; w <= close; ++w)
                    piece += " " + words[w];
                --w;
            }
        }
        tags.push_back(piece);
    }
    std::vector<std::string> dashes;
    for (const std::string& p : tags) {
        if ((p == kDash || p == "\u2013") && !dashes.empty())
            dashes.back() += " " + p;
        else
            dashes.push_back(p);
    }
    std::vector<std::string> pieces;
    std::string pending;
    for (const std::string& p : dashes) {
        pending = pending.empty() ? p : pending + " " + p;
        if (!isOneLetterWord(p))
            pieces.push_back(std::move(pending)), pending.clear();
    }
    if (!pending.empty())
        pieces.push_back(pending);
    return pieces;
}

void fill(const std::vector<std::string>& pieces, const std::string& first,
          const std::string& further, Kind kind, int limit, const Measure& width,
          std::vector<Line>& out) {
    std::string line;
    for (const std::string& piece : pieces) {
        if (line.empty()) {
            line = first + piece;
            continue;
        }
        std::string longer = line + " " + piece;
        if (width(longer) <= limit) {
            line = std::move(longer);
        } else {
            out.push_back({line, kind});
            line = further + piece;
        }
    }
    if (!line.empty())
        out.push_back({line, kind});
}

struct Unit {
    Kind kind;
    std::string text; // a line as it is, or the words of a paragraph or an item's text
    std::string name; // an item's name
};

} // namespace

std::vector<Line> rewrap(std::string_view utf8, int limit, const Measure& width) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < utf8.size();) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }

    std::vector<Unit> units;
    std::string section;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t indent = indentOf(line);
        const std::string_view text = trimmedRight(line.substr(indent));
        Unit* before = units.empty() ? nullptr : &units.back();
        auto append = [&] { before->text += " " + std::string(text); };
        auto code = [&] { units.push_back({Kind::Code, std::string(line), {}}); };
        if (text.empty()) {
            units.push_back({Kind::Blank, {}, {}});
        } else if (indent == 0 && i == 0) {
            std::string name, rest;
            if (splitItem(text, name, rest))
                units.push_back({Kind::Definition, rest, name});
            else
                units.push_back({Kind::Definition, std::string(text), {}});
        } else if (indent == 0) {
            units.push_back({Kind::Heading, std::string(line), {}});
            section = std::string(line);
        } else if (indent == 4 && before && before->kind == Kind::Definition) {
            append();
        } else if (section == "Пример") {
            code();
        } else if (indent >= 4 && before && before->kind == Kind::Code) {
            code();
        } else if (indent >= 4 && before &&
                   (before->kind == Kind::Prose || before->kind == Kind::Item) &&
                   !looksLikeCode(text)) {
            append();
        } else if (indent == 2) {
            std::string name, rest;
            const bool syntax = section == "Синтаксис";
            const std::string_view next = i + 1 < lines.size() ? lines[i + 1] : "";
            if (indentOf(next) > 2 && next.substr(indentOf(next)).starts_with(kDash + " ")) {
                // A name on a line of its own, its text lined up in a column below it.
                const std::string_view below = trimmedRight(next.substr(indentOf(next)));
                units.push_back(
                    {Kind::Item, std::string(below.substr(kDash.size() + 1)), std::string(text)});
                ++i;
            } else if ((looksLikeCode(text) ||
                        (syntax && (isDeclaration(text) || !hasCyrillic(text)))) &&
                       !splitItem(text, name, rest)) {
                code();
            } else if (before && before->kind == Kind::Prose && continues(before->text, text)) {
                append();
            } else if (splitItem(text, name, rest)) {
                units.push_back({Kind::Item, rest, name});
            } else {
                units.push_back({Kind::Prose, std::string(text), {}});
            }
        } else {
            code();
        }
    }

    std::vector<Line> out;
    for (const Unit& unit : units) {
        switch (unit.kind) {
        case Kind::Blank:
            out.push_back({{}, Kind::Blank});
            break;
        case Kind::Definition: {
            // The name stays whole on the first line; the rest goes on as an item's text does.
            std::vector<std::string> pieces = piecesOf(unit.text);
            if (!unit.name.empty())
                pieces.insert(pieces.begin(), unit.name + " " + kDash);
            fill(pieces, "", "    ", Kind::Definition, limit, width, out);
            break;
        }
        case Kind::Heading:
        case Kind::Code:
            out.push_back({unit.text, unit.kind});
            break;
        case Kind::Prose:
            fill(piecesOf(unit.text), "  ", "  ", Kind::Prose, limit, width, out);
            break;
        case Kind::Item: {
            std::vector<std::string> pieces = piecesOf(unit.text);
            pieces.insert(pieces.begin(), unit.name + " " + kDash);
            fill(pieces, "  ", "    ", Kind::Item, limit, width, out);
            break;
        }
        }
    }
    return out;
}

std::string joined(const std::vector<Line>& lines) {
    std::string out;
    for (const Line& line : lines)
        out += line.text + "\n";
    return out;
}

const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Blank:
        return "empty";
    case Kind::Definition:
        return "definition";
    case Kind::Heading:
        return "heading";
    case Kind::Code:
        return "code";
    case Kind::Prose:
        return "prose";
    case Kind::Item:
        return "item";
    }
    return "";
}

} // namespace rewrap
