#include "Memo.h"

#include "MemoAccessible.h"

#include <core/Cp1251.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>
#include <core/Text.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPalette>

#include <cstring>

namespace vcl {

namespace {

constexpr int kShift = QsciScintillaBase::SCMOD_SHIFT << 16;
constexpr int kCtrl = QsciScintillaBase::SCMOD_CTRL << 16;

} // namespace

TMemoLines::TMemoLines(TMemo* memo)
    : Text(this, &TMemoLines::getText, &TMemoLines::setText), memo_(memo) {}

void TMemoLines::LoadFromFile(std::string_view path) {
    // The text is at least as long as the bytes before the first NUL, so one byte past the
    // capacity settles it: a file of any size never has to be taken into memory whole.
    std::string bytes = core::fs::readWholeFile(path, memo_->capacity() + 1);
    const core::text::Sizes sizes = core::text::measure(bytes);
    if (sizes.characters > memo_->capacity())
        throw core::memoCapacityExceeded();
    if (!memo_->holdsText(bytes, sizes))
        memo_->takeText(bytes, sizes);
}

void TMemoLines::SaveToFile(std::string_view path) const {
    core::fs::saveFile(path, core::cp1251::encodeFromUtf8(memo_->utf8Text()));
}

void TMemoLines::Clear() { memo_->Clear(); }

std::string TMemoLines::getText() const { return std::string(memo_->utf8Text()); }
void TMemoLines::setText(std::string v) { memo_->setUtf8Text(v); }

TMemo::TMemo(QWidget* parent, const char* name)
    : QsciScintilla(containerOf(parent)), TControl(this),
      lines_(std::make_unique<TMemoLines>(this)), Lines(lines_.get()),
      Text(this, &TMemo::getText, &TMemo::setText),
      ScrollBars(this, &TMemo::getScrollBars, &TMemo::setScrollBars),
      WordWrap(this, &TMemo::getWordWrap, &TMemo::setWordWrap),
      ReadOnly(this, &TMemo::getReadOnly, &TMemo::setReadOnly),
      access_(std::make_unique<MemoAccessibility>(this)) {
    setObjectName(QString::fromLatin1(name));
    // The document QScintilla starts with keeps a style byte for every byte of text; a plain
    // pane needs none. What follows sets up the new document.
    replaceDocument(0, [] {});
    setUtf8(true);
    setEolMode(EolWindows);
    setEolVisibility(false);
    setLexer(nullptr);
    for (int margin = 0; margin < 5; ++margin)
        SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(margin), 0L);
    setMarginsBackgroundColor(palette().color(QPalette::Base));
    setFolding(NoFoldStyle);
    setAutoIndent(false);
    setTabIndents(false);
    setBackspaceUnindents(false);
    setIndentationGuides(false);
    setBraceMatching(NoBraceMatch);
    setAutoCompletionSource(AcsNone);
    setCallTipsStyle(CallTipsNone);
    setCaretLineVisible(false);
    SendScintilla(SCI_USEPOPUP, 0L);
    // A horizontal scroll bar that follows the widest line drawn so far.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1L);
    // The commands a plain edit field lacks: line duplication and cutting, case changes,
    // transposing and overtype. Redo (Ctrl+Y) stays: undo here goes back many steps, where
    // an edit field's second undo takes the first one back, and without redo a held Ctrl+Z
    // would throw away everything typed.
    for (int key : {kCtrl | 'D', kCtrl | 'L', kCtrl | kShift | 'L', kCtrl | kShift | 'T',
                    kCtrl | 'T', kCtrl | 'U', kCtrl | kShift | 'U', kCtrl | kShift | 'Z',
                    int(SCK_INSERT)})
        SendScintilla(SCI_CLEARCMDKEY, static_cast<unsigned long>(key), 0L);
    // The pane takes the window's font, as every control does; QScintilla sets a font of its
    // own when it is built, so the parent's is handed over explicitly. Scintilla sizes text
    // in points and takes a pixel-sized font as no size at all, so it goes over in points.
    QFont text = parentWidget() ? parentWidget()->font() : font();
    if (text.pixelSize() > 0)
        text.setPointSizeF(text.pixelSize() * 72.0 / logicalDpiY());
    setFont(text);
    setScrollBars(ssNone);
    showSelection(false);
    show();
}

TMemo::~TMemo() = default;

std::string_view TMemo::utf8Text() const {
    long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const char* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return std::string_view(text, static_cast<std::size_t>(length));
}

// Every replacement of the whole text goes to a new document, so the old text's memory goes
// back at once, before the new text takes its own; the new one is sized for its text first.
// Loading leaves nothing to undo, as a fresh text in an edit field does; collecting the old
// text for undo would also double the cost of a large document.
template <typename Fill> void TMemo::replaceDocument(std::size_t bytes, Fill fill) {
    // What Scintilla keeps with the document rather than the view goes over to the new one.
    const long codePage = SendScintilla(SCI_GETCODEPAGE);
    const long eolMode = SendScintilla(SCI_GETEOLMODE);
    const long readOnly = SendScintilla(SCI_GETREADONLY);
    const long tabIndents = SendScintilla(SCI_GETTABINDENTS);
    const long backspaceUnindents = SendScintilla(SCI_GETBACKSPACEUNINDENTS);
    access_->beginReplace();
    void* doc = reinterpret_cast<void*>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, static_cast<long>(SC_DOCUMENTOPTION_STYLES_NONE)));
    SendScintilla(SCI_SETDOCPOINTER, 0UL, doc);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, doc);
    SendScintilla(SCI_SETCODEPAGE, codePage);
    SendScintilla(SCI_SETEOLMODE, eolMode);
    SendScintilla(SCI_SETTABINDENTS, tabIndents);
    SendScintilla(SCI_SETBACKSPACEUNINDENTS, backspaceUnindents);
    SendScintilla(SCI_SETXOFFSET, 0L);
    if (bytes > 0) {
        // One byte more: Scintilla grows a buffer that would be exactly full.
        SendScintilla(SCI_ALLOCATE, bytes + 1);
        SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
        fill();
        SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    }
    SendScintilla(SCI_SETREADONLY, readOnly);
    access_->endReplace();
}

void TMemo::setUtf8Text(const std::string& text) {
    // A text ends at its first NUL, as the edit field's does.
    const std::size_t length = std::strlen(text.c_str());
    replaceDocument(length, [&] { SendScintilla(SCI_APPENDTEXT, length, text.c_str()); });
}

namespace {
// Room for one piece of decoded text on its way into the pane.
constexpr std::size_t kPieceRoom = 256 * 1024;
} // namespace

bool TMemo::holdsText(std::string_view bytes, const core::text::Sizes& sizes) const {
    std::string_view current = utf8Text();
    if (current.size() != sizes.utf8)
        return false;
    std::unique_ptr<char[]> piece(new char[kPieceRoom]);
    core::text::Utf8Pieces pieces(bytes);
    while (!pieces.done()) {
        std::size_t n = pieces.next(piece.get(), kPieceRoom);
        if (current.substr(0, n) != std::string_view(piece.get(), n))
            return false;
        current.remove_prefix(n);
    }
    return current.empty();
}

void TMemo::takeText(std::string_view bytes, const core::text::Sizes& sizes) {
    replaceDocument(sizes.utf8, [&] {
        std::unique_ptr<char[]> piece(new char[kPieceRoom]);
        core::text::Utf8Pieces pieces(bytes);
        while (!pieces.done()) {
            std::size_t n = pieces.next(piece.get(), kPieceRoom);
            SendScintilla(SCI_APPENDTEXT, n, piece.get());
        }
    });
}

void TMemo::SelectAll() { selectAll(true); }
void TMemo::Clear() { setUtf8Text({}); }

void TMemo::setScrollBars(TScrollStyle v) {
    scrollBars_ = v;
    SendScintilla(SCI_SETHSCROLLBAR, (v == ssHorizontal || v == ssBoth) ? 1L : 0L);
    SendScintilla(SCI_SETVSCROLLBAR, (v == ssVertical || v == ssBoth) ? 1L : 0L);
    applyWrap();
}

void TMemo::setWordWrap(bool v) {
    wordWrap_ = v;
    applyWrap();
}

// As in an edit field, a horizontal scroll bar switches wrapping off.
void TMemo::applyWrap() {
    wraps_ = wordWrap_ && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth;
    if (!wraps_ || isVisible())
        setWrapMode(wraps_ ? WrapWord : WrapNone);
}

void TMemo::showEvent(QShowEvent* event) {
    if (wraps_ && QsciScintilla::wrapMode() != WrapWord)
        setWrapMode(WrapWord);
    QsciScintilla::showEvent(event);
}

bool TMemo::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

void TMemo::focusInEvent(QFocusEvent* event) {
    showSelection(true);
    QsciScintilla::focusInEvent(event);
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    showSelection(false);
    QsciScintilla::focusOutEvent(event);
}

// The selection is seen only while the memo has the focus: without it, it takes the
// colours of ordinary text.
void TMemo::showSelection(bool shown) {
    QPalette p = palette();
    setSelectionBackgroundColor(p.color(shown ? QPalette::Highlight : QPalette::Base));
    setSelectionForegroundColor(p.color(shown ? QPalette::HighlightedText : QPalette::Text));
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    bool writable = !isReadOnly();
    bool selected = hasSelectedText();
    menu.addAction(QStringLiteral("Отменить"), this, [this] { undo(); })
        ->setEnabled(writable && isUndoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Вырезать"), this, [this] { cut(); })
        ->setEnabled(writable && selected);
    menu.addAction(QStringLiteral("Копировать"), this, [this] { copy(); })->setEnabled(selected);
    menu.addAction(QStringLiteral("Вставить"), this, [this] { paste(); })
        ->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
    menu.addAction(QStringLiteral("Удалить"), this, [this] { removeSelectedText(); })
        ->setEnabled(writable && selected);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Выделить все"), this, [this] { SelectAll(); })
        ->setEnabled(SendScintilla(SCI_GETLENGTH) > 0);
    menu.exec(event->globalPos());
}

} // namespace vcl
