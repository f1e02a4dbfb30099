#include "HtmlContext.h"

#include <cstdint>
#include <cstring>

namespace core::html {

namespace {

bool isLetter(unsigned char c) { return ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
// Tag, attribute and CSS property names.
bool isNameChar(unsigned char c) { return isLetter(c) || isDigit(c) || c == '-' || c == '_'; }
bool isScriptChar(unsigned char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$'; }
// What a lookup takes for one word around the caret before it knows where it stands.
bool isWordChar(unsigned char c) { return isNameChar(c) || c == '$' || c == '.'; }

unsigned char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c | 0x20 : c; }

// Whether text, in ASCII letters of any case, is the lower-case word.
bool is(std::string_view text, std::string_view word) {
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (lower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}
bool startsWith(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && is(text.substr(0, word.size()), word);
}

// The end of a run of characters of a kind from a position.
template <typename Pred> std::size_t endOf(std::string_view text, std::size_t at, Pred pred) {
    while (at < text.size() && pred(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}
template <typename Pred> std::size_t startOf(std::string_view text, std::size_t at, Pred pred) {
    while (at > 0 && pred(static_cast<unsigned char>(text[at - 1])))
        --at;
    return at;
}

enum class State {
    Data,
    TagOpen,    // after "<"
    EndTagOpen, // after "</"
    MarkupOpen, // after "<!"
    MarkupDash, // after "<!-"
    Comment,
    Bogus, // a declaration or a processing instruction, up to ">"
    TagName,
    BeforeAttr,
    AttrName,
    AfterAttrName,
    BeforeValue,
    Value,  // an attribute's value, quoted or not
    Script, // the text of a script element
    Style,  // the text of a style element
};

enum class ValueKind { Plain, Style, Script };

enum class Css {
    Prelude,    // a selector or an at-rule, before its block
    ExpectName, // where a declaration may begin
    Name,
    AfterName,
    Value,
    Comment,
    String,
};

// Reads the page from the start of the stretch up to a point, keeping what is needed to tell
// where that point stands. It may look past the point, never past the stretch.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void runTo(std::size_t limit) {
        limit_ = limit;
        while (at_ < limit)
            step();
    }

    State state() const { return state_; }
    ValueKind valueKind() const { return valueKind_; }
    bool endTag() const { return endTag_; }
    std::size_t tagFrom() const { return tagFrom_; }
    std::size_t tagTo() const { return tagTo_; }
    std::size_t attrFrom() const { return attrFrom_; }
    bool inCss() const {
        return state_ == State::Style || (valueKind_ == ValueKind::Style &&
                                          (state_ == State::Value || state_ == State::BeforeValue));
    }
    // Where a value begins with no quote, the CSS of a style attribute has not begun yet.
    Css css() const { return state_ == State::BeforeValue ? Css::ExpectName : css_; }
    bool atRule() const { return atRule_; }
    std::size_t propertyFrom() const { return propertyFrom_; }
    std::size_t propertyTo() const { return propertyTo_; }

private:
    unsigned char at(std::size_t i) const {
        return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
    }
    // Whether an end tag of the element whose raw text this is starts here.
    bool endTagHere(std::string_view name) const {
        if (at(at_) != '<' || at(at_ + 1) != '/')
            return false;
        std::string_view rest = text_.substr(at_ + 2);
        return startsWith(rest, name) && !isNameChar(at(at_ + 2 + name.size()));
    }

    // The next "<" from a position, or the limit.
    std::size_t nextLt(std::size_t from) const {
        if (from >= limit_)
            return limit_;
        const void* lt = std::memchr(text_.data() + from, '<', limit_ - from);
        return lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - text_.data()) : limit_;
    }

    void step() {
        const unsigned char c = at(at_);
        switch (state_) {
        case State::Data: {
            at_ = nextLt(at_);
            if (at_ < limit_) {
                ++at_;
                state_ = State::TagOpen;
            }
            return;
        }
        case State::TagOpen:
            if (isLetter(c))
                startTagName(false);
            else if (c == '/')
                state_ = State::EndTagOpen;
            else if (c == '!')
                state_ = State::MarkupOpen;
            else if (c == '?')
                state_ = State::Bogus;
            else {
                state_ = State::Data;
                return; // the character is read again as text
            }
            break;
        case State::EndTagOpen:
            if (isLetter(c))
                startTagName(true);
            else
                state_ = c == '>' ? State::Data : State::Bogus;
            break;
        case State::MarkupOpen:
            state_ = c == '-' ? State::MarkupDash : State::Bogus;
            if (c == '>')
                state_ = State::Data;
            break;
        case State::MarkupDash:
            state_ = c == '-' ? State::Comment : State::Bogus;
            if (c == '>')
                state_ = State::Data;
            dashes_ = 0;
            break;
        case State::Comment:
            if (c == '>' && dashes_ >= 2)
                state_ = State::Data;
            dashes_ = c == '-' ? dashes_ + 1 : 0;
            break;
        case State::Bogus:
            if (c == '>')
                state_ = State::Data;
            break;
        case State::TagName:
            if (isSpace(c) || c == '/')
                state_ = State::BeforeAttr;
            else if (c == '>')
                endOfTag();
            else
                tagTo_ = at_ + 1;
            break;
        case State::BeforeAttr:
        case State::AfterAttrName:
            if (c == '>')
                endOfTag();
            else if (c == '=' && state_ == State::AfterAttrName)
                state_ = State::BeforeValue;
            else if (!isSpace(c) && c != '/') {
                state_ = State::AttrName;
                attrFrom_ = at_;
                attrTo_ = at_ + 1;
            } else if (c == '/')
                state_ = State::BeforeAttr;
            break;
        case State::AttrName:
            if (isSpace(c))
                state_ = State::AfterAttrName;
            else if (c == '/')
                state_ = State::BeforeAttr;
            else if (c == '=')
                state_ = State::BeforeValue;
            else if (c == '>')
                endOfTag();
            else
                attrTo_ = at_ + 1;
            if (state_ == State::BeforeValue)
                startValue();
            break;
        case State::BeforeValue:
            if (isSpace(c))
                break;
            if (c == '>') {
                endOfTag();
                break;
            }
            state_ = State::Value;
            quote_ = (c == '"' || c == '\'') ? static_cast<char>(c) : 0;
            if (quote_)
                break;
            return; // the character is the value's first
        case State::Value:
            if (quote_ ? c == static_cast<unsigned char>(quote_) : isSpace(c)) {
                state_ = State::BeforeAttr;
            } else if (!quote_ && c == '>') {
                endOfTag();
            } else if (valueKind_ == ValueKind::Style) {
                cssStep(c, true);
            }
            break;
        case State::Script:
            if (endTagHere("script")) {
                state_ = State::TagOpen;
                break;
            }
            at_ = nextLt(at_ + 1);
            return;
        case State::Style:
            if (endTagHere("style"))
                state_ = State::TagOpen;
            else
                cssStep(c, false);
            break;
        }
        ++at_;
    }

    void startTagName(bool end) {
        state_ = State::TagName;
        endTag_ = end;
        tagFrom_ = at_;
        tagTo_ = at_ + 1;
        valueKind_ = ValueKind::Plain;
    }

    void startValue() {
        std::string_view name = text_.substr(attrFrom_, attrTo_ - attrFrom_);
        valueKind_ = is(name, "style")        ? ValueKind::Style
                     : startsWith(name, "on") ? ValueKind::Script
                                              : ValueKind::Plain;
        if (valueKind_ == ValueKind::Style) {
            css_ = Css::ExpectName;
            propertyFrom_ = propertyTo_ = 0;
        }
    }

    void endOfTag() {
        valueKind_ = ValueKind::Plain;
        std::string_view name = text_.substr(tagFrom_, tagTo_ - tagFrom_);
        if (!endTag_ && is(name, "script")) {
            state_ = State::Script;
        } else if (!endTag_ && is(name, "style")) {
            state_ = State::Style;
            css_ = Css::Prelude;
            depth_ = 0;
            blocks_ = 0;
            newPrelude();
        } else {
            state_ = State::Data;
        }
    }

    void newPrelude() {
        atRule_ = false;
        preludeBegun_ = false;
        atName_ = {};
    }

    // The block of an at-rule that holds rules rather than declarations.
    bool holdsRules() const {
        for (std::string_view name :
             {"media", "supports", "document", "-moz-document", "layer", "container", "scope",
              "starting-style", "keyframes", "-webkit-keyframes"})
            if (is(atName_, name))
                return true;
        return false;
    }

    void open(bool rules) {
        if (depth_ < 64 && rules)
            blocks_ |= std::uint64_t{1} << depth_;
        ++depth_;
        css_ = rules ? Css::Prelude : Css::ExpectName;
        newPrelude();
    }
    void close() {
        if (depth_ > 0) {
            --depth_;
            if (depth_ < 64)
                blocks_ &= ~(std::uint64_t{1} << depth_);
        }
        const bool rules = depth_ == 0 || (depth_ <= 64 && (blocks_ >> (depth_ - 1) & 1));
        css_ = rules ? Css::Prelude : Css::ExpectName;
        newPrelude();
    }

    // One character of CSS: a style attribute's (inline, declarations only) or a style
    // element's.
    void cssStep(unsigned char c, bool inlineCss) {
        if (css_ == Css::Comment) {
            if (c == '*' && at(at_ + 1) == '/') {
                ++at_;
                css_ = beforeAside_;
            }
            return;
        }
        if (css_ == Css::String) {
            if (c == '\\')
                ++at_;
            else if (c == static_cast<unsigned char>(cssQuote_))
                css_ = beforeAside_;
            return;
        }
        if (c == '/' && at(at_ + 1) == '*') {
            beforeAside_ = css_;
            css_ = Css::Comment;
            ++at_;
            return;
        }
        if (!inlineCss && c == '}') {
            close();
            return;
        }
        switch (css_) {
        case Css::Prelude:
            if (c == '{') {
                open(atRule_ && holdsRules());
            } else if (c == ';') {
                newPrelude();
            } else if (c == '"' || c == '\'') {
                aside(c);
            } else if (!preludeBegun_ && !isSpace(c)) {
                preludeBegun_ = true;
                if (c == '@') {
                    atRule_ = true;
                    const std::size_t end = endOf(text_, at_ + 1, isNameChar);
                    atName_ = text_.substr(at_ + 1, end - at_ - 1);
                }
            }
            break;
        case Css::ExpectName:
        case Css::AfterName:
            if (isNameChar(c)) {
                css_ = Css::Name;
                propertyFrom_ = at_;
                propertyTo_ = at_ + 1;
            } else if (c == ':' && css_ == Css::AfterName) {
                css_ = Css::Value;
            } else if (c == ';') {
                css_ = Css::ExpectName;
            } else if (c == '{' && !inlineCss) {
                open(false);
            }
            break;
        case Css::Name:
            if (isNameChar(c))
                propertyTo_ = at_ + 1;
            else if (c == ':')
                css_ = Css::Value;
            else if (isSpace(c))
                css_ = Css::AfterName;
            else if (c == ';')
                css_ = Css::ExpectName;
            else if (c == '{' && !inlineCss)
                open(false);
            else
                css_ = Css::AfterName;
            break;
        case Css::Value:
            if (c == ';')
                css_ = Css::ExpectName;
            else if (c == '"' || c == '\'')
                aside(c);
            else if (c == '{' && !inlineCss)
                open(false); // a nested rule whose selector has a colon
            break;
        case Css::Comment:
        case Css::String:
            break;
        }
    }

    void aside(unsigned char quote) {
        beforeAside_ = css_;
        css_ = Css::String;
        cssQuote_ = static_cast<char>(quote);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t limit_ = 0;
    State state_ = State::Data;
    int dashes_ = 0;
    bool endTag_ = false;
    std::size_t tagFrom_ = 0, tagTo_ = 0;
    std::size_t attrFrom_ = 0, attrTo_ = 0;
    char quote_ = 0;
    ValueKind valueKind_ = ValueKind::Plain;
    Css css_ = Css::Prelude;
    Css beforeAside_ = Css::Prelude;
    char cssQuote_ = 0;
    std::size_t propertyFrom_ = 0, propertyTo_ = 0;
    bool atRule_ = false;
    bool preludeBegun_ = false;
    std::string_view atName_;
    int depth_ = 0;
    std::uint64_t blocks_ = 0; // bit n: the block at depth n holds rules
};

bool allOf(std::string_view text, bool (*pred)(unsigned char)) {
    for (char c : text)
        if (!pred(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A script's word at the caret: the identifier, after the dotted name it is part of (which
// may be a filter's, such as DXImageTransform.Microsoft.Alpha).
void scriptWords(std::string_view text, std::size_t caret, NameKind single,
                 std::vector<Name>& out) {
    const std::size_t from = startOf(text, caret, isScriptChar);
    const std::size_t to = endOf(text, caret, isScriptChar);
    if (from == to || isDigit(static_cast<unsigned char>(text[from])))
        return;
    auto dotted = [](unsigned char c) { return isScriptChar(c) || c == '.'; };
    std::size_t dottedFrom = startOf(text, from, dotted);
    std::size_t dottedTo = endOf(text, to, dotted);
    while (dottedFrom < from && text[dottedFrom] == '.')
        ++dottedFrom;
    while (dottedTo > to && text[dottedTo - 1] == '.')
        --dottedTo;
    if (dottedFrom < from || dottedTo > to)
        out.push_back({NameKind::DhtmlFilter, dottedFrom, dottedTo});
    out.push_back({single, from, to});
}

} // namespace

std::optional<Name> typedAt(std::string_view text) {
    Scanner scan(text);
    scan.runTo(text.size());
    const std::size_t end = text.size();
    switch (scan.state()) {
    case State::TagName: {
        const std::string_view name = text.substr(scan.tagFrom(), end - scan.tagFrom());
        if (allOf(name, isNameChar))
            return Name{NameKind::Tag, scan.tagFrom(), end};
        return std::nullopt;
    }
    case State::AttrName: {
        const std::string_view name = text.substr(scan.attrFrom(), end - scan.attrFrom());
        if (!scan.endTag() && startsWith(name, "on") && allOf(name, isNameChar))
            return Name{NameKind::DhtmlEvent, scan.attrFrom(), end};
        return std::nullopt;
    }
    default:
        if (scan.inCss() && scan.css() == Css::Name && scan.propertyTo() == end)
            return Name{NameKind::CssProperty, scan.propertyFrom(), end};
        return std::nullopt;
    }
}

std::vector<Name> namesAt(std::string_view text, std::size_t caret) {
    std::vector<Name> names;
    if (caret > text.size())
        return names;
    const std::size_t from = startOf(text, caret, isWordChar);
    if (from == endOf(text, caret, isWordChar))
        return names;
    Scanner scan(text);
    scan.runTo(from);
    // The name of the kind that starts where the word does, when the caret is in it.
    auto nameHere = [&](NameKind kind) {
        const std::size_t to = endOf(text, from, isNameChar);
        if (to > from && caret <= to)
            names.push_back({kind, from, to});
        return to > from && caret <= to;
    };
    switch (scan.state()) {
    case State::TagOpen:
    case State::EndTagOpen:
        nameHere(NameKind::Tag);
        return names;
    case State::BeforeAttr:
    case State::AfterAttrName: {
        const std::string_view rest = text.substr(from);
        if (!nameHere(startsWith(rest, "on") ? NameKind::DhtmlEvent : NameKind::DhtmlProperty))
            return names;
        if (!scan.endTag())
            names.push_back({NameKind::Tag, scan.tagFrom(), scan.tagTo()});
        return names;
    }
    case State::Script:
        scriptWords(text, caret, NameKind::DhtmlProperty, names);
        return names;
    case State::BeforeValue:
    case State::Value:
        if (scan.valueKind() == ValueKind::Script) {
            scriptWords(text, caret, NameKind::DhtmlProperty, names);
            return names;
        }
        break;
    default:
        break;
    }
    if (!scan.inCss())
        return names;
    switch (scan.css()) {
    case Css::ExpectName:
    case Css::AfterName:
        nameHere(NameKind::CssProperty);
        break;
    case Css::Value: {
        const std::string_view property =
            text.substr(scan.propertyFrom(), scan.propertyTo() - scan.propertyFrom());
        if (property.empty())
            break;
        if (is(property, "filter") || is(property, "-ms-filter")) {
            scriptWords(text, caret, NameKind::DhtmlFilter, names);
        }
        names.push_back({NameKind::CssProperty, scan.propertyFrom(), scan.propertyTo()});
        break;
    }
    case Css::Prelude: {
        // A type selector names a tag; a class, an id, a pseudo-class or an at-rule does not.
        if (scan.atRule())
            break;
        const std::size_t to = endOf(text, from, isNameChar);
        const unsigned char before = from > 0 ? static_cast<unsigned char>(text[from - 1]) : ' ';
        const std::string_view word = text.substr(from, to - from);
        // from and to are the selectors of keyframes
        if (to > from && caret <= to && !isDigit(static_cast<unsigned char>(text[from])) &&
            before != '#' && before != ':' && before != '@' && !is(word, "from") && !is(word, "to"))
            names.push_back({NameKind::Tag, from, to});
        break;
    }
    default:
        break;
    }
    return names;
}

} // namespace core::html
