// Finding, replacing and going to a line in a memo. The text is searched where Scintilla keeps
// it, never copied, so that a search crosses a large document between two keystrokes.
#include "Memo.h"

#include <QPalette>

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

using Sci = QsciScintillaBase;
constexpr std::size_t npos = core::search::Pattern::npos;
// One of the indicators Scintilla leaves to its users.
constexpr unsigned long kMatchIndicator = 20;

unsigned long at(long position) { return static_cast<unsigned long>(std::max(0L, position)); }

} // namespace

TMemo::TMatch TMemo::FindMatch(const core::search::Pattern& pattern, long from,
                               bool forward) const {
    const std::string_view text = utf8Text();
    const std::size_t start = std::min<std::size_t>(at(from), text.size());
    TMatch match;
    std::size_t found =
        forward ? pattern.next(text, start, text.size()) : pattern.previous(text, 0, start);
    if (found == npos) {
        found =
            forward ? pattern.next(text, 0, text.size()) : pattern.previous(text, 0, text.size());
        match.wrapped = true;
    }
    if (found == npos)
        return {};
    match.start = static_cast<long>(found);
    match.end = static_cast<long>(found + pattern.length());
    return match;
}

std::size_t TMemo::CountMatches(const core::search::Pattern& pattern, long from, long to,
                                long* resume) const {
    const std::string_view text = utf8Text();
    const std::size_t end = std::min<std::size_t>(at(to), text.size());
    // A match may start before to and end after it.
    const std::size_t limit = std::min(text.size(), end + pattern.length() - 1);
    std::size_t count = 0, next = at(from);
    for (std::size_t found = pattern.next(text, next, limit); found != npos;
         found = pattern.next(text, next, limit)) {
        ++count;
        next = found + pattern.length();
    }
    if (resume)
        *resume = static_cast<long>(std::max(next, end));
    return count;
}

// Moves the selection to start..end; where start's line was off the screen, it is brought
// to the middle of it rather than to an edge.
void TMemo::selectShown(long start, long end) {
    const long line =
        SendScintilla(SCI_VISIBLEFROMDOCLINE, SendScintilla(SCI_LINEFROMPOSITION, at(start)));
    const long first = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long lines = std::max(1L, SendScintilla(SCI_LINESONSCREEN));
    SendScintilla(SCI_SETSEL, at(start), static_cast<long>(at(end)));
    if (line < first || line >= first + lines)
        SendScintilla(SCI_SETFIRSTVISIBLELINE, at(line - lines / 2));
    SendScintilla(SCI_SCROLLRANGE, at(end), static_cast<long>(at(start)));
}

void TMemo::ShowMatch(long start, long end) {
    ClearMatchMark();
    selectShown(start, end);
    if (hasFocus() || end <= start)
        return;
    const QColor mark = palette().color(QPalette::Highlight);
    SendScintilla(SCI_INDICSETSTYLE, kMatchIndicator, static_cast<long>(INDIC_STRAIGHTBOX));
    SendScintilla(SCI_INDICSETFORE, kMatchIndicator, mark);
    SendScintilla(SCI_INDICSETALPHA, kMatchIndicator, 110L);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, kMatchIndicator, 255L);
    SendScintilla(SCI_INDICSETUNDER, kMatchIndicator, 1L);
    SendScintilla(SCI_SETINDICATORCURRENT, kMatchIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, at(start), end - start);
    markStart_ = start;
    markEnd_ = end;
}

void TMemo::ClearMatchMark() {
    if (markStart_ < 0)
        return;
    const long length = TextLength();
    const long start = std::min(markStart_, length);
    SendScintilla(SCI_SETINDICATORCURRENT, kMatchIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, at(start), std::min(markEnd_, length) - start);
    markStart_ = markEnd_ = -1;
}

void TMemo::ReplaceRange(long start, long end, const std::string& text) {
    if (isReadOnly())
        return;
    ClearMatchMark();
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETRANGE, at(start), static_cast<long>(at(end)));
    SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.data());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SETSEL, at(start), static_cast<long>(at(start) + text.size()));
}

// Every match is found first, in the text as it stands, and then replaced front to back, so
// that Scintilla only ever moves the text between one match and the next. A screen reader
// hears of the replacements as one change of the whole: one notice for each would keep it
// busy long after the work is done.
std::size_t TMemo::ReplaceAll(const core::search::Pattern& pattern, const std::string& text) {
    if (pattern.empty() || isReadOnly())
        return 0;
    std::vector<std::size_t> starts;
    {
        const std::string_view all = utf8Text();
        for (std::size_t found = pattern.next(all, 0, all.size()); found != npos;
             found = pattern.next(all, found + pattern.length(), all.size()))
            starts.push_back(found);
    }
    if (starts.empty())
        return 0;
    ClearMatchMark();
    const long caretLine =
        SendScintilla(SCI_LINEFROMPOSITION, at(SendScintilla(SCI_GETCURRENTPOS)));
    const long row = SendScintilla(SCI_VISIBLEFROMDOCLINE, at(caretLine)) -
                     SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const long events = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0UL);
    SendScintilla(SCI_BEGINUNDOACTION);
    const long length = static_cast<long>(pattern.length());
    const long change = static_cast<long>(text.size()) - length;
    long shift = 0;
    for (std::size_t start : starts) {
        const long from = static_cast<long>(start) + shift;
        SendScintilla(SCI_SETTARGETRANGE, at(from), from + length);
        SendScintilla(SCI_REPLACETARGET, static_cast<uintptr_t>(text.size()), text.data());
        shift += change;
    }
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_SETMODEVENTMASK, at(events));
    settleStyling();
    const long line = SendScintilla(SCI_LINEFROMPOSITION, at(SendScintilla(SCI_GETCURRENTPOS)));
    SendScintilla(SCI_SETFIRSTVISIBLELINE,
                  at(SendScintilla(SCI_VISIBLEFROMDOCLINE, at(line)) - row));
    return starts.size();
}

long TMemo::SelectionStart() const { return SendScintilla(SCI_GETSELECTIONSTART); }
long TMemo::SelectionEnd() const { return SendScintilla(SCI_GETSELECTIONEND); }
long TMemo::TextLength() const { return SendScintilla(SCI_GETLENGTH); }
int TMemo::LineCount() const { return static_cast<int>(SendScintilla(SCI_GETLINECOUNT)); }

int TMemo::CaretLine() const {
    return static_cast<int>(
               SendScintilla(SCI_LINEFROMPOSITION, at(SendScintilla(SCI_GETCURRENTPOS)))) +
           1;
}

void TMemo::GoToLine(int line) {
    line = std::clamp(line, 1, LineCount());
    const long start = SendScintilla(SCI_POSITIONFROMLINE, at(line - 1));
    ClearMatchMark();
    selectShown(start, start);
}

} // namespace vcl
