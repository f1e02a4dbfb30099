#pragma once

// Where the key benchmarks of the editor pane put the caret, and the keys they time there.
#include <Qsci/qsciscintilla.h>

#include <utility>

namespace bench {

enum class Where { Start, Middle, End };

inline constexpr const char* kKeys[] = {"Type", "Backspace", "PageDown", "CtrlEnd"};
inline constexpr std::pair<const char*, Where> kPlaces[] = {
    {"start", Where::Start}, {"middle", Where::Middle}, {"end", Where::End}};

// Near the start (line 10), the middle line or the very end; inside a line's text, not before
// its break.
inline void placeCaret(QsciScintilla* pane, Where where) {
    using Sci = QsciScintillaBase;
    const long lines = pane->SendScintilla(Sci::SCI_GETLINECOUNT);
    long position =
        where == Where::Start ? pane->SendScintilla(Sci::SCI_POSITIONFROMLINE, 10UL)
        : where == Where::Middle
            ? pane->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lines / 2))
            : pane->SendScintilla(Sci::SCI_GETLENGTH);
    if (where != Where::End)
        position += 5;
    pane->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
}

} // namespace bench
