/*
 * Measures text lines in the memos that display them, to tell whether a line fits without sideways
 * scrolling. Building a Panes shows the four windows and works out once how many pixels each memo
 * leaves for text; limit() returns that figure, and widths() or width() gives the numbers to
 * compare with it. The memos are shared working space: widths() fills one and empties it again.
 * Separate helpers map a file to its pane and turn its bytes into UTF-8 before measuring.
 */
#include "PaneFit.h"

#include <core/Text.h>
#include <core/Utf8.h>
#include <forms/Unit1.h>
#include <forms/Unit2.h>
#include <forms/Unit3.h>
#include <forms/Unit4.h>

#include <QApplication>
#include <QFontInfo>
#include <QScrollBar>

#include <algorithm>

namespace fit {

const char* paneName(Pane pane) {
    switch (pane) {
    case Pane::Tag:
        return "tag pane";
    case Pane::Css:
        return "CSS pane";
    case Pane::Dhtml:
        return "DHTML pane";
    case Pane::Help:
        return "help pane";
    }
    return "";
}

std::optional<Pane> paneOf(const std::filesystem::path& file) {
    // The name is tested before the folder, so help.txt belongs to the help pane wherever it lies.
    if (file.filename() == "help.txt")
        return Pane::Help;
    // Only the immediate parent folder counts: "Data/a.txt" gives the tag pane, "Data/sub/a.txt"
    // gives none.
    const std::string folder = file.parent_path().filename().string();
    if (folder == "Data")
        return Pane::Tag;
    if (folder == "Data-CSS")
        return Pane::Css;
    if (folder == "Dhtml")
        return Pane::Dhtml;
    return std::nullopt;
}

bool isWindowFont(const std::string& family) {
    // Liberation Sans and Arimo have the same character widths as Arial, so any of the three gives
    // the same measurements.
    return family == "Liberation Sans" || family == "Arimo" || family == "Arial";
}

// The windows are built without the program's start-up, so nothing is read from the current
// folder and no handler runs; each pane has the size it has when its window opens.
struct Panes::Windows {
    std::unique_ptr<TForm1> form1 = std::make_unique<TForm1>();
    std::unique_ptr<TForm2> form2 = std::make_unique<TForm2>();
    std::unique_ptr<TForm3> form3 = std::make_unique<TForm3>();
    std::unique_ptr<TForm4> form4 = std::make_unique<TForm4>();
    // Indexed by the numeric value of Pane, so a new pane needs a larger array as well as a
    // window.
    int limits[4] = {};
};

Panes::Panes() : windows_(std::make_unique<Windows>()) {
    for (QWidget* w : std::initializer_list<QWidget*>{windows_->form1.get(), windows_->form2.get(),
                                                      windows_->form3.get(), windows_->form4.get()})
        w->show();
    QApplication::processEvents();
    for (Pane pane : {Pane::Tag, Pane::Css, Pane::Dhtml, Pane::Help}) {
        vcl::TMemo* m = memo(pane);
        // A text taller than the pane brings up the vertical scroll bar, which a long
        // description has.
        m->setUtf8Text(std::string(200, '\n'));
        // Lets the scroll bar appear and the viewport shrink before its width is read.
        QApplication::processEvents();
        const long margins = m->SendScintilla(QsciScintilla::SCI_GETMARGINLEFT) +
                             m->SendScintilla(QsciScintilla::SCI_GETMARGINRIGHT);
        int text = m->viewport()->width();
        // A visible bar has already narrowed the viewport; a hidden one is subtracted by its
        // preferred width. With a viewport of 400, a hidden bar of 15 and margins of 1 and 1, the
        // limit is 383.
        if (!m->verticalScrollBar()->isVisible())
            text -= m->verticalScrollBar()->sizeHint().width();
        windows_->limits[static_cast<int>(pane)] = text - static_cast<int>(margins);
        m->setUtf8Text({});
    }
}

// Defined here because unique_ptr needs the complete Windows type to destroy it.
Panes::~Panes() = default;

vcl::TMemo* Panes::memo(Pane pane) const {
    // Callers use the result unchecked, so each Pane value needs its case here.
    switch (pane) {
    case Pane::Tag:
        return windows_->form1->Memo1;
    case Pane::Css:
        return windows_->form2->Memo1;
    case Pane::Dhtml:
        return windows_->form3->Memo1;
    case Pane::Help:
        return windows_->form4->Memo1;
    }
    return nullptr;
}

int Panes::limit(Pane pane) const { return windows_->limits[static_cast<int>(pane)]; }

std::vector<int> Panes::widths(Pane pane, std::string_view utf8) {
    vcl::TMemo* m = memo(pane);
    m->setUtf8Text(std::string(utf8));
    std::vector<int> out;
    const long lines = m->SendScintilla(QsciScintilla::SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line) {
        const long start = m->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long end = m->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        // Both ends are shifted equally by the margin and any sideways scrolling, so their
        // difference is the line's width alone. The end position excludes the line break.
        const long x0 = m->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, start);
        const long x1 = m->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, end);
        out.push_back(static_cast<int>(x1 - x0));
    }
    // A text that ends with a line break has an empty last line of its own in the pane, not
    // a line of the file.
    if (!utf8.empty() && utf8.back() == '\n' && !out.empty())
        out.pop_back();
    m->setUtf8Text({});
    return out;
}

// Leaves the pane's text untouched, unlike widths(). The copy supplies the terminating null that
// the message needs.
int Panes::width(Pane pane, std::string_view utf8Line) const {
    const std::string line(utf8Line);
    return static_cast<int>(memo(pane)->SendScintilla(QsciScintilla::SCI_TEXTWIDTH,
                                                      QsciScintilla::STYLE_DEFAULT, line.c_str()));
}

std::string Panes::fontFamily(Pane pane) const {
    // QFontInfo reports the font actually matched, which can differ from the family requested.
    return QFontInfo(memo(pane)->font()).family().toStdString();
}

std::string shownText(const std::string& bytes) {
    bool utf8 = true;
    for (char32_t c : core::utf8::decode(bytes))
        if (c >= 0xDC80 && c <= 0xDCFF) {
            // Valid UTF-8 cannot encode these surrogate values, so a single one marks the whole
            // text as another encoding.
            utf8 = false;
            break;
        }
    return utf8 ? bytes : core::text::normaliseToUtf8(bytes);
}

} // namespace fit
