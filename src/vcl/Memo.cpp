#include "Memo.h"

#include <core/Cp1251.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>
#include <core/Text.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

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
    // Every byte gives at most two characters (a lone break becomes CR LF), so only a file
    // near the capacity needs counting.
    if (bytes.size() > memo_->capacity() / 2 &&
        core::text::normalisedLength(bytes) > memo_->capacity())
        throw core::memoCapacityExceeded();
    std::string text = core::text::normaliseToUtf8(bytes);
    bytes = std::string();
    if (memo_->utf8Text() != text)
        memo_->setUtf8Text(text);
}

void TMemoLines::SaveToFile(std::string_view path) const {
    core::fs::saveFile(path, core::cp1251::encodeFromUtf8(memo_->utf8Text()));
}

void TMemoLines::LoadFromFileUndoably(std::string_view path) {
    std::string before(memo_->utf8Text());
    LoadFromFile(path);
    if (memo_->utf8Text() != before)
        memo_->keepReplaced(std::move(before));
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
      Modified(this, &TMemo::getModified, &TMemo::setModified) {
    setObjectName(QString::fromLatin1(name));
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
    // An edit field's text keeps its size: Ctrl with the wheel or the keypad does not zoom.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        if (SendScintilla(SCI_GETZOOM) != 0)
            SendScintilla(SCI_SETZOOM, 0L);
    });
    // A scroll bar that is always there is greyed while there is nothing to scroll.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, bar,
                [bar](int min, int max) { bar->setEnabled(max > min); });
        bar->setEnabled(bar->maximum() > bar->minimum());
    }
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

void TMemo::setUtf8Text(const std::string& text) {
    // Loading leaves nothing to undo, as a fresh text in an edit field does; collecting the
    // old text for undo would also double the cost of a large document.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    if (text.empty()) {
        SendScintilla(SCI_CLEARALL);
    } else {
        SendScintilla(SCI_SETTEXT, 0UL, text.c_str());
    }
    // The width to scroll sideways is that of the new text's lines, found as they are drawn.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
}

bool TMemo::getModified() const { return forcedModified_ || SendScintilla(SCI_GETMODIFY) != 0; }

void TMemo::setModified(bool v) {
    forcedModified_ = v;
    if (!v)
        SendScintilla(SCI_SETSAVEPOINT);
}

void TMemo::keepReplaced(std::string before) {
    replaced_ = std::move(before);
    replacing_.clear();
}

bool TMemo::canUndoReplacement() const {
    return !isReadOnly() && !replaced_.empty() && SendScintilla(SCI_CANUNDO) == 0;
}

bool TMemo::undoReplacement() {
    if (!canUndoReplacement())
        return false;
    replacingWasClean_ = !getModified();
    replacing_ = std::string(utf8Text());
    std::string before = std::move(replaced_);
    replaced_.clear();
    setUtf8Text(before);
    // The text is now one that was neither loaded nor saved.
    forcedModified_ = true;
    return true;
}

bool TMemo::redoReplacement() {
    if (isReadOnly() || replacing_.empty() || SendScintilla(SCI_CANREDO) != 0)
        return false;
    if (SendScintilla(SCI_CANUNDO) != 0) {
        replacing_.clear(); // typed over since: the replacement is gone
        return false;
    }
    replaced_ = std::string(utf8Text());
    std::string again = std::move(replacing_);
    replacing_.clear();
    setUtf8Text(again);
    forcedModified_ = !replacingWasClean_;
    return true;
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool undoKey = (event->key() == Qt::Key_Z && mods == Qt::ControlModifier) ||
                         (event->key() == Qt::Key_Backspace && mods == Qt::AltModifier);
    const bool redoKey = event->key() == Qt::Key_Y && mods == Qt::ControlModifier;
    if ((undoKey && undoReplacement()) || (redoKey && redoReplacement())) {
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
    // Typed over, the replacement cannot come back: its copy goes at once.
    if (!replacing_.empty() && SendScintilla(SCI_CANUNDO) != 0)
        replacing_.clear();
}

void TMemo::SelectAll() { selectAll(true); }
void TMemo::Clear() { setUtf8Text({}); }

void TMemo::setScrollBars(TScrollStyle v) {
    scrollBars_ = v;
    SendScintilla(SCI_SETHSCROLLBAR, (v == ssHorizontal || v == ssBoth) ? 1L : 0L);
    SendScintilla(SCI_SETVSCROLLBAR, (v == ssVertical || v == ssBoth) ? 1L : 0L);
    applyWrap();
}

// The scroll bars asked for are always shown, as an edit field shows them; the editor
// would show them only while the text overflows, and sets that again whenever its
// scrolling or wrapping changes.
void TMemo::keepScrollBars() {
    setHorizontalScrollBarPolicy(scrollBars_ == ssHorizontal || scrollBars_ == ssBoth
                                     ? Qt::ScrollBarAlwaysOn
                                     : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(scrollBars_ == ssVertical || scrollBars_ == ssBoth
                                   ? Qt::ScrollBarAlwaysOn
                                   : Qt::ScrollBarAlwaysOff);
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
    keepScrollBars();
}

void TMemo::showEvent(QShowEvent* event) {
    if (wraps_ && QsciScintilla::wrapMode() != WrapWord)
        setWrapMode(WrapWord);
    keepScrollBars();
    QsciScintilla::showEvent(event);
}

void TMemo::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        event->ignore();
        return;
    }
    QsciScintilla::wheelEvent(event);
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
    menu.addAction(QStringLiteral("Отменить"), this,
                   [this] { isUndoAvailable() ? undo() : (void)undoReplacement(); })
        ->setEnabled(writable && (isUndoAvailable() || canUndoReplacement()));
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
