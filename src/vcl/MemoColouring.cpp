// HTML colouring of a memo, with Scintilla's HTML lexer and, inside <style> elements, which
// that lexer leaves as plain text, its CSS lexer.
//
// Scintilla styles a document from the start up to what is on screen, so a jump far into an
// unstyled text (Ctrl+End, a drag of the scroll bar) would lex everything before it while the
// user waits. Here the memo does the styling itself before each paint: text near what is
// styled already is styled on from there, as Scintilla would; text far beyond is styled on
// its own, taking the state before it as plain HTML, which is right for nearly every page;
// the styling from the start catches up in the background, in slices short enough never to
// hold up a keystroke, and puts right whatever the guess got wrong. Nothing ever styles the
// whole document at once.
#include "Memo.h"

#include <core/TextSearch.h>

#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>

#include <QEvent>
#include <QPalette>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vcl {

namespace {

using Sci = QsciScintillaBase;
using Html = QsciLexerHTML;
using Css = QsciLexerCSS;

// Text within this reach of the styled text is styled on from it at once: about 2 ms of
// lexing. Further away, the text on screen is styled on its own first.
constexpr long kExactReach = 128 << 10;
// One background slice: about 4 ms of lexing.
constexpr long kSlice = 256 << 10;
// How far back a style sheet's start is looked for, and lexed from.
constexpr long kSheetReach = 128 << 10;
// The styles of text inside a style sheet: the CSS lexer's own, moved past the HTML lexer's.
constexpr int kSheetStyles = 160;

enum class Role { Text, Tag, Attribute, Value, Comment, Entity, Keyword, Number, Special };

// What each style that colouring gives is; every other style stays plain text.
const std::vector<std::pair<int, Role>>& roles() {
    static const std::vector<std::pair<int, Role>> table = [] {
        std::vector<std::pair<int, Role>> t = {
            {Html::Tag, Role::Tag},
            {Html::UnknownTag, Role::Tag},
            {Html::XMLTagEnd, Role::Tag},
            {Html::XMLStart, Role::Tag},
            {Html::XMLEnd, Role::Tag},
            {Html::Script, Role::Tag},
            {Html::CDATA, Role::Tag},
            {Html::SGMLDefault, Role::Tag},
            {Html::SGMLCommand, Role::Tag},
            {Html::Attribute, Role::Attribute},
            {Html::UnknownAttribute, Role::Attribute},
            {Html::SGMLParameter, Role::Attribute},
            {Html::HTMLNumber, Role::Value},
            {Html::HTMLDoubleQuotedString, Role::Value},
            {Html::HTMLSingleQuotedString, Role::Value},
            {Html::HTMLValue, Role::Value},
            {Html::SGMLDoubleQuotedString, Role::Value},
            {Html::SGMLSingleQuotedString, Role::Value},
            {Html::HTMLComment, Role::Comment},
            {Html::ASPXCComment, Role::Comment},
            {Html::SGMLComment, Role::Comment},
            {Html::SGMLParameterComment, Role::Comment},
            {Html::Entity, Role::Entity},
            {Html::SGMLEntity, Role::Entity},
            {Html::SGMLSpecial, Role::Keyword},
            {Html::ASPAtStart, Role::Keyword},
            {Html::ASPStart, Role::Keyword},
            {Html::PHPStart, Role::Keyword},
        };
        // JavaScript, in a script element and in ASP alike.
        for (int base : {int(Html::JavaScriptStart), int(Html::ASPJavaScriptStart)}) {
            const int at = base - Html::JavaScriptStart;
            for (auto [style, role] : std::initializer_list<std::pair<int, Role>>{
                     {Html::JavaScriptComment, Role::Comment},
                     {Html::JavaScriptCommentLine, Role::Comment},
                     {Html::JavaScriptCommentDoc, Role::Comment},
                     {Html::JavaScriptNumber, Role::Number},
                     {Html::JavaScriptKeyword, Role::Keyword},
                     {Html::JavaScriptDoubleQuotedString, Role::Value},
                     {Html::JavaScriptSingleQuotedString, Role::Value},
                     {Html::JavaScriptUnclosedString, Role::Value},
                     {Html::JavaScriptRegex, Role::Special}})
                t.emplace_back(style + at, role);
        }
        for (auto [style, role] : std::initializer_list<std::pair<int, Role>>{
                 {Html::VBScriptComment, Role::Comment},
                 {Html::VBScriptNumber, Role::Number},
                 {Html::VBScriptKeyword, Role::Keyword},
                 {Html::VBScriptString, Role::Value},
                 {Html::VBScriptUnclosedString, Role::Value},
                 {Html::ASPVBScriptComment, Role::Comment},
                 {Html::ASPVBScriptNumber, Role::Number},
                 {Html::ASPVBScriptKeyword, Role::Keyword},
                 {Html::ASPVBScriptString, Role::Value},
                 {Html::ASPVBScriptUnclosedString, Role::Value},
                 {Html::PythonComment, Role::Comment},
                 {Html::PythonNumber, Role::Number},
                 {Html::PythonDoubleQuotedString, Role::Value},
                 {Html::PythonSingleQuotedString, Role::Value},
                 {Html::PythonKeyword, Role::Keyword},
                 {Html::PythonTripleSingleQuotedString, Role::Value},
                 {Html::PythonTripleDoubleQuotedString, Role::Value},
                 {Html::ASPPythonComment, Role::Comment},
                 {Html::ASPPythonNumber, Role::Number},
                 {Html::ASPPythonDoubleQuotedString, Role::Value},
                 {Html::ASPPythonSingleQuotedString, Role::Value},
                 {Html::ASPPythonKeyword, Role::Keyword},
                 {Html::ASPPythonTripleSingleQuotedString, Role::Value},
                 {Html::ASPPythonTripleDoubleQuotedString, Role::Value},
                 {Html::PHPDoubleQuotedString, Role::Value},
                 {Html::PHPSingleQuotedString, Role::Value},
                 {Html::PHPKeyword, Role::Keyword},
                 {Html::PHPNumber, Role::Number},
                 {Html::PHPVariable, Role::Attribute},
                 {Html::PHPComment, Role::Comment},
                 {Html::PHPCommentLine, Role::Comment},
                 {Html::PHPDoubleQuotedVariable, Role::Attribute}})
            t.emplace_back(style, role);
        // CSS in a style sheet: selectors as tags, properties as attributes.
        for (auto [style, role] : std::initializer_list<std::pair<int, Role>>{
                 {Css::Tag, Role::Tag},
                 {Css::ClassSelector, Role::Tag},
                 {Css::PseudoClass, Role::Tag},
                 {Css::UnknownPseudoClass, Role::Tag},
                 {Css::IDSelector, Role::Tag},
                 {Css::Attribute, Role::Tag},
                 {Css::PseudoElement, Role::Tag},
                 {Css::ExtendedPseudoClass, Role::Tag},
                 {Css::ExtendedPseudoElement, Role::Tag},
                 {Css::CSS1Property, Role::Attribute},
                 {Css::UnknownProperty, Role::Attribute},
                 {Css::CSS2Property, Role::Attribute},
                 {Css::CSS3Property, Role::Attribute},
                 {Css::ExtendedCSSProperty, Role::Attribute},
                 {Css::Value, Role::Value},
                 {Css::DoubleQuotedString, Role::Value},
                 {Css::SingleQuotedString, Role::Value},
                 {Css::Comment, Role::Comment},
                 {Css::Important, Role::Keyword},
                 {Css::AtRule, Role::Keyword},
                 {Css::MediaRule, Role::Keyword},
                 {Css::Variable, Role::Number}})
            t.emplace_back(kSheetStyles + style, role);
        return t;
    }();
    return table;
}

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// A colour for each role, one set for light backgrounds and one for dark; where the window's
// own colours leave a colour short of 4.5:1, its text colour stands in.
QColor colourFor(Role role, const QColor& text, const QColor& back) {
    const bool dark = luminance(back) < 0.3;
    QColor c = text;
    switch (role) {
    case Role::Text:
        return text;
    case Role::Tag:
        c = dark ? QColor(0x8A, 0xB4, 0xF8) : QColor(0x00, 0x00, 0xA0);
        break;
    case Role::Attribute:
        c = dark ? QColor(0xF2, 0xA7, 0x6B) : QColor(0x9B, 0x2C, 0x00);
        break;
    case Role::Value:
        c = dark ? QColor(0x8B, 0xD8, 0x8B) : QColor(0x0A, 0x6E, 0x0A);
        break;
    case Role::Comment:
        c = dark ? QColor(0xA8, 0xA8, 0xA8) : QColor(0x62, 0x62, 0x62);
        break;
    case Role::Entity:
        c = dark ? QColor(0xE3, 0x9B, 0xE3) : QColor(0x8B, 0x00, 0x8B);
        break;
    case Role::Keyword:
        c = dark ? QColor(0xF2, 0x8B, 0xC2) : QColor(0x7F, 0x00, 0x55);
        break;
    case Role::Number:
        c = dark ? QColor(0x9E, 0xCB, 0xFF) : QColor(0x0B, 0x53, 0x94);
        break;
    case Role::Special:
        c = dark ? QColor(0xE5, 0xC0, 0x7B) : QColor(0x7A, 0x48, 0x00);
        break;
    }
    return contrast(c, back) >= 4.5 ? c : text;
}

// Scintilla's range of text to copy out, as its messages take it.
struct TextRange {
    struct {
        long cpMin, cpMax;
    } chrg;
    char* lpstrText;
};

// The CSS lexer's states that a style sheet's text can be left in at the end of a line do not
// matter to the HTML lexer, which starts each line from the state its line break has.
unsigned char sheetStyle(unsigned char css, char ch) {
    return ch == '\r' || ch == '\n' ? 0 : static_cast<unsigned char>(kSheetStyles + css);
}

} // namespace

std::vector<int> TMemo::colouringStyles() {
    std::vector<int> out;
    for (const auto& [style, role] : roles())
        out.push_back(style);
    return out;
}

bool TMemo::hasStyleBytes() const {
    return (SendScintilla(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

bool TMemo::wantsStyleBytes(std::size_t bytes) const {
    return forceStyles_ || (colouringLimit_ > 0 && bytes <= colouringLimit_);
}

bool TMemo::Coloured() const { return lexing_; }

bool TMemo::OverColouringLimit() const {
    return colouringLimit_ > 0 && !hasStyleBytes() &&
           static_cast<std::size_t>(TextLength()) > colouringLimit_;
}

void TMemo::writeColouringLimit(std::size_t v) {
    colouringLimit_ = v;
    remakeEmptyDocument();
}

void TMemo::writeColouring(bool v) {
    colouring_ = v;
    remakeEmptyDocument();
    setUpLexing();
}

// An empty document costs nothing to make again with the style bytes it may now need.
void TMemo::remakeEmptyDocument() {
    if (TextLength() == 0 && hasStyleBytes() != wantsStyleBytes(0))
        setUtf8Text({});
}

void TMemo::ColourAnyway() {
    if (hasStyleBytes() || TextLength() == 0) {
        writeColouring(true);
        return;
    }
    const std::string_view text = utf8Text();
    const long anchor = SendScintilla(SCI_GETANCHOR), caret = SendScintilla(SCI_GETCURRENTPOS);
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE), x = SendScintilla(SCI_GETXOFFSET);
    const bool modified = Modified;
    colouring_ = true;
    forceStyles_ = true;
    try {
        copyIntoNewDocument(text);
    } catch (...) {
        forceStyles_ = false;
        throw;
    }
    forceStyles_ = false;
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(first));
    SendScintilla(SCI_SETXOFFSET, static_cast<unsigned long>(x));
    forcedModified_ = modified;
}

// For the document on screen, each time it changes. A plain document is styled once as plain
// text: left to the container, styling is asked for at every paint and never done, and each
// request makes every laid-out line be checked byte by byte.
void TMemo::setUpLexing() {
    exactTo_ = 0;
    shownFrom_ = shownTo_ = -1;
    if (catchUpTimer_)
        catchUpTimer_->stop();
    const bool wasLexing = lexing_;
    lexing_ = colouring_ && hasStyleBytes();
    if (!lexing_) {
        SendScintilla(SCI_SETIDLESTYLING, static_cast<unsigned long>(SC_IDLESTYLING_NONE));
        SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_NULL));
        if (wasLexing && hasStyleBytes()) {
            // Every style byte back to plain text, and known to be so.
            SendScintilla(SCI_CLEARDOCUMENTSTYLE);
            SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(TextLength()), 0L);
        }
        return;
    }
    if (!html_) {
        html_ = new QsciLexerHTML(this);
        catchUpTimer_ = new QTimer(this);
        catchUpTimer_->setSingleShot(true);
        catchUpTimer_->setInterval(0);
        connect(catchUpTimer_, &QTimer::timeout, this, [this] { catchUp(); });
    }
    // Should the memo not hear of a change before Scintilla styles for it (an undo that
    // scrolls, say), Scintilla styles no more than a few milliseconds' worth at once.
    SendScintilla(SCI_SETIDLESTYLING, static_cast<unsigned long>(SC_IDLESTYLING_TOVISIBLE));
    SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, html_->lexer());
    for (int set = 0; set < 9; ++set)
        if (const char* words = html_->keywords(set + 1))
            SendScintilla(SCI_SETKEYWORDS, static_cast<unsigned long>(set), words);
    // Styled afresh as it comes into view.
    SendScintilla(SCI_STARTSTYLING, 0UL, 0L);
    if (!coloursSet_)
        applyColours();
}

// Every style in the memo's own font, on its background, in the colour of its role.
void TMemo::applyColours() {
    coloursSet_ = true;
    const auto colourOf = [this](unsigned int message) {
        const long bgr = SendScintilla(message, static_cast<unsigned long>(STYLE_DEFAULT));
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    };
    const QColor text = colourOf(SCI_STYLEGETFORE), back = colourOf(SCI_STYLEGETBACK);
    char family[256] = {};
    SendScintilla(SCI_STYLEGETFONT, static_cast<unsigned long>(STYLE_DEFAULT), family);
    const long size =
        SendScintilla(SCI_STYLEGETSIZEFRACTIONAL, static_cast<unsigned long>(STYLE_DEFAULT));
    const long weight =
        SendScintilla(SCI_STYLEGETWEIGHT, static_cast<unsigned long>(STYLE_DEFAULT));
    const long italic =
        SendScintilla(SCI_STYLEGETITALIC, static_cast<unsigned long>(STYLE_DEFAULT));
    const long charset =
        SendScintilla(SCI_STYLEGETCHARACTERSET, static_cast<unsigned long>(STYLE_DEFAULT));
    for (const auto& [style, role] : roles()) {
        const auto s = static_cast<unsigned long>(style);
        SendScintilla(SCI_STYLESETFONT, s, family);
        SendScintilla(SCI_STYLESETSIZEFRACTIONAL, s, size);
        SendScintilla(SCI_STYLESETWEIGHT, s, weight);
        SendScintilla(SCI_STYLESETITALIC, s, italic);
        SendScintilla(SCI_STYLESETUNDERLINE, s, 0L);
        SendScintilla(SCI_STYLESETCHARACTERSET, s, charset);
        SendScintilla(SCI_STYLESETEOLFILLED, s, 0L);
        SendScintilla(SCI_STYLESETFORE, s, colourFor(role, text, back));
        SendScintilla(SCI_STYLESETBACK, s, back);
    }
}

// New window colours (a theme changed) give the text and its colours the new background.
void TMemo::changeEvent(QEvent* event) {
    QsciScintilla::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && coloursSet_) {
        setColor(palette().color(QPalette::Text));
        setPaper(palette().color(QPalette::Base));
        applyColours();
    }
}

void TMemo::paintEvent(QPaintEvent* event) {
    if (lexing_)
        styleForPaint();
    QsciScintilla::paintEvent(event);
}

// Scintilla is always left believing the whole document styled, so that it lexes nothing of
// its own accord; a change moves that belief back to where the change is, which is how the
// memo learns of it.
void TMemo::noteChanges() {
    const long end = SendScintilla(SCI_GETENDSTYLED);
    if (end >= TextLength())
        return;
    exactTo_ = std::min(exactTo_, end);
    if (shownTo_ > end)
        shownFrom_ = shownTo_ = -1;
}

void TMemo::settleStyling() {
    if (!lexing_)
        return;
    noteChanges();
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(TextLength()), 0L);
}

std::pair<long, long> TMemo::linesShown() const {
    const long top = SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const long lines = SendScintilla(SCI_LINESONSCREEN);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(top));
    const long after =
        SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(top + lines + 2));
    return {start, after < 0 ? TextLength() : after};
}

long TMemo::lineStartOf(long position) const {
    return SendScintilla(SCI_POSITIONFROMLINE,
                         SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
}

// Styles what is about to be drawn, unless it is styled already.
void TMemo::styleForPaint() {
    noteChanges();
    const auto [start, end] = linesShown();
    const bool exact = end <= exactTo_;
    const bool shown = shownFrom_ >= 0 && shownFrom_ <= start && end <= shownTo_;
    if (!exact && !shown) {
        if (start - exactTo_ <= kExactReach) {
            styleRange(lineStartOf(exactTo_), end);
            exactTo_ = end;
            shownFrom_ = shownTo_ = -1;
        } else {
            styleRange(start, end);
            shownFrom_ = start;
            shownTo_ = end;
        }
    }
    if (exactTo_ < end && !catchUpTimer_->isActive())
        catchUpTimer_->start();
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(TextLength()), 0L);
}

// One slice of the styling from the start, towards the end of the text on screen, which it
// styles once more on the way, now from the right state.
void TMemo::catchUp() {
    if (!lexing_)
        return;
    noteChanges();
    const long end = linesShown().second;
    if (exactTo_ < end) {
        const long from = lineStartOf(exactTo_);
        const long to = std::min(end, std::max(lineStartOf(from + kSlice), from + 1));
        styleRange(from, to);
        exactTo_ = std::max(exactTo_, to);
        if (shownFrom_ >= 0 && exactTo_ >= shownTo_)
            shownFrom_ = shownTo_ = -1;
        catchUpTimer_->start();
    }
    SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(TextLength()), 0L);
}

// HTML first, then the style sheets in it.
void TMemo::styleRange(long from, long to) {
    if (to <= from)
        return;
    SendScintilla(SCI_COLOURISE, static_cast<unsigned long>(from), to);
    colourStyleSheets(from, to);
}

// The text of each <style> element that reaches into from..to goes through the CSS lexer in a
// document of its own, from the element's start (or from as far back as is looked), and its
// styles are copied over.
void TMemo::colourStyleSheets(long from, long to) {
    const long windowStart = std::max(0L, from - kSheetReach);
    const auto* bytes = reinterpret_cast<const char*>(SendScintilla(
        SCI_GETRANGEPOINTER, static_cast<unsigned long>(windowStart), to - windowStart));
    if (!bytes)
        return;
    const std::string_view text(bytes, static_cast<std::size_t>(to - windowStart));
    static const core::search::Pattern open("<style", {});
    static const core::search::Pattern close("</style", {});
    constexpr std::size_t npos = std::string_view::npos;
    const std::size_t inside = static_cast<std::size_t>(from - windowStart);
    // A start tag, not the same letters in a comment, a script or a word of the text.
    auto isTag = [&](std::size_t at) {
        const char next = at + 6 < text.size() ? text[at + 6] : '>';
        if (next != '>' && next != '/' && next != ' ' && next != '\t' && next != '\r' &&
            next != '\n')
            return false;
        const long style =
            SendScintilla(SCI_GETSTYLEAT, static_cast<unsigned long>(windowStart + long(at)));
        return style == Html::Default || style == Html::Tag;
    };
    std::size_t at = open.previous(text, 0, inside);
    while (at != npos && !isTag(at))
        at = at > 0 ? open.previous(text, 0, at + 5) : npos;
    if (at == npos)
        at = open.next(text, inside, text.size());
    std::vector<char> styled;
    while (at != npos && at < text.size()) {
        if (!isTag(at)) {
            at = open.next(text, at + 1, text.size());
            continue;
        }
        const std::size_t gt = text.find('>', at);
        if (gt == npos)
            return;
        const std::size_t start = gt + 1;
        std::size_t end = close.next(text, start, text.size());
        if (end == npos)
            end = text.size();
        if (end > inside && end > start) {
            if (!sheets_) {
                sheets_ = std::make_unique<QsciScintilla>();
                sheets_->setUtf8(true);
                css_ = new QsciLexerCSS(this);
                sheets_->setLexer(css_);
            }
            sheets_->SendScintilla(SCI_CLEARALL);
            sheets_->SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(end - start),
                                   text.data() + start);
            sheets_->SendScintilla(SCI_COLOURISE, 0UL, -1L);
            const std::size_t first = std::max(start, inside);
            // Character and style by turns, and two NULs.
            std::vector<char> pairs(2 * (end - first) + 2);
            TextRange range{{static_cast<long>(first - start), static_cast<long>(end - start)},
                            pairs.data()};
            sheets_->SendScintilla(SCI_GETSTYLEDTEXT, 0UL, &range);
            styled.resize(end - first);
            for (std::size_t i = first; i < end; ++i)
                styled[i - first] = static_cast<char>(
                    sheetStyle(static_cast<unsigned char>(pairs[2 * (i - first) + 1]), text[i]));
            SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(windowStart + long(first)),
                          0L);
            SendScintilla(SCI_SETSTYLINGEX, static_cast<uintptr_t>(styled.size()), styled.data());
        }
        if (end >= text.size())
            return;
        at = open.next(text, end, text.size());
    }
}

} // namespace vcl
