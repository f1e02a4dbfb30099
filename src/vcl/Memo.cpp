#include "Memo.h"

#include "Application.h"
#include "MemoAccessibility.h"
#include "MemoNote.h"
#include "ScintillaDocument.h"

#include <core/Cp1251.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>
#include <core/Text.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>

namespace vcl {

namespace {

constexpr int kShift = QsciScintillaBase::SCMOD_SHIFT << 16;
constexpr int kCtrl = QsciScintillaBase::SCMOD_CTRL << 16;

} // namespace

TMemoLines::TMemoLines(TMemo* memo) : memo_(memo) {}

void TMemoLines::LoadFromFile(std::string_view path) {
    // The text is at least as long as the bytes before the first NUL, so one byte past the
    // capacity settles it: a file of any size is never read further than that.
    core::fs::FileReader file(path, memo_->capacity() + 1);
    loadWindows1251(file, {});
    memo_->encoding_ = TEncoding::Windows1251;
}

// The file is read a piece at a time, once to size its text and once into the pane, so
// neither its bytes nor its text are ever held whole beside the pane's own copy. With a path,
// a text cut at a NUL says so, and what the file holds from there on is counted for that.
void TMemoLines::loadWindows1251(core::fs::FileReader& file, std::string_view path) {
    std::size_t left = 0, delivered = 0;
    const core::text::ReadPiece read = [&](char* out, std::size_t room) {
        const std::size_t n = file.read(out, std::min(room, left));
        left -= n;
        delivered += n;
        return n;
    };
    auto fromStart = [&] {
        file.rewind();
        left = memo_->capacity() + 1;
    };
    fromStart();
    const core::text::Sizes sizes = core::text::measure(read);
    if (sizes.characters > memo_->capacity())
        throw core::memoCapacityExceeded();
    std::size_t unseen = 0;
    if (!path.empty() && delivered > sizes.bytes) {
        unseen = delivered - sizes.bytes;
        std::unique_ptr<char[]> scratch(new char[64 * 1024]);
        while (const std::size_t n = file.read(scratch.get(), 64 * 1024))
            unseen += n;
    }
    fromStart();
    if (!memo_->holdsText(read, sizes)) {
        fromStart();
        memo_->takeText(read, sizes);
    }
    memo_->useLineBreak(core::encoding::LineBreak::CrLf);
    // What was said of the text before is not said of this one.
    memo_->HideNote();
    if (unseen > 0)
        memo_->ShowNote(core::encoding::cutAtNulNote(path, sizes.bytes, unseen));
}

void TMemoLines::LoadDocument(std::string_view path) {
    using core::encoding::Encoding;
    // A character takes at most four bytes in every encoding, so a file longer than four
    // times the capacity cannot fit whatever it holds, and is never read further.
    const std::size_t capacity = memo_->capacity();
    const std::size_t most = capacity > (std::numeric_limits<std::size_t>::max() - 16) / 4
                                 ? std::numeric_limits<std::size_t>::max()
                                 : 4 * capacity + 16;
    core::fs::FileReader file(path, most);
    const core::encoding::Detected found = core::encoding::detect(
        [&file](char* out, std::size_t room) { return file.read(out, room); });
    file.rewind();
    switch (found.encoding) {
    case Encoding::Windows1251:
        loadWindows1251(file, path);
        break;
    case Encoding::Utf8:
        if (found.bytesRead >= most)
            throw core::memoCapacityExceeded();
        loadUtf8(file, found.bytesRead, found.encoding);
        break;
    case Encoding::Utf8Bom:
        loadUtf8(file, std::string::npos, found.encoding);
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        loadUtf16(file, found.encoding);
        break;
    }
    memo_->setEncoding(found.encoding);
}

namespace {

constexpr std::size_t kPiece = 128 * 1024;

// The file's bytes after a mark of markSize bytes, a piece at a time.
TMemo::Pieces filePieces(core::fs::FileReader& file, std::size_t markSize) {
    return [&file, markSize](const std::function<bool(std::string_view)>& take) {
        file.rewind();
        std::unique_ptr<char[]> buffer(new char[kPiece]);
        std::size_t skip = markSize;
        while (const std::size_t n = file.read(buffer.get(), kPiece)) {
            std::string_view piece(buffer.get(), n);
            const std::size_t skipped = std::min(skip, piece.size());
            piece.remove_prefix(skipped);
            skip -= skipped;
            if (!piece.empty() && !take(piece))
                return;
        }
    };
}

} // namespace

// UTF-8 goes to the pane as it is: the bytes are the text.
void TMemoLines::loadUtf8(core::fs::FileReader& file, std::size_t size, TEncoding encoding) {
    const std::size_t markSize = core::encoding::byteOrderMark(encoding).size();
    const TMemo::Pieces pieces = filePieces(file, markSize);
    std::size_t characters = 0;
    if (size == std::string::npos || size - markSize > memo_->capacity()) {
        // Sized, and where the bytes alone do not settle the capacity, counted: every byte
        // that does not continue a sequence starts a character.
        size = markSize;
        pieces([&](std::string_view piece) {
            size += piece.size();
            for (char c : piece)
                characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            return true;
        });
        if (characters > memo_->capacity())
            throw core::memoCapacityExceeded();
    }
    const std::size_t bytes = size - markSize;
    if (!memo_->holdsText(bytes, pieces))
        memo_->takeText(bytes, pieces);
    memo_->useLineBreak(core::encoding::firstLineBreak(memo_->utf8Text()));
    memo_->HideNote();
}

void TMemoLines::loadUtf16(core::fs::FileReader& file, TEncoding encoding) {
    const bool big = encoding == TEncoding::Utf16Be;
    const core::text::ReadPiece read = [&file](char* out, std::size_t room) {
        return file.read(out, room);
    };
    const core::text::Sizes sizes = core::encoding::decodeUtf16(read, big);
    if (sizes.characters > memo_->capacity())
        throw core::memoCapacityExceeded();
    const TMemo::Pieces pieces = [&](const std::function<bool(std::string_view)>& take) {
        file.rewind();
        core::encoding::decodeUtf16(read, big, take);
    };
    if (!memo_->holdsText(sizes.utf8, pieces))
        memo_->takeText(sizes.utf8, pieces);
    memo_->useLineBreak(core::encoding::firstLineBreak(memo_->utf8Text()));
    memo_->HideNote();
}

void TMemoLines::LoadDocumentUndoably(std::string_view path) {
    memo_->replaceUndoably([&] { LoadDocument(path); });
}

void TMemoLines::SaveDocument(std::string_view path) {
    const TEncoding encoding = memo_->encoding_;
    const std::string_view text = memo_->utf8Text();
    if (encoding == TEncoding::Utf8) {
        core::fs::saveFile(path, text); // the text is the file: nothing to convert or copy
        memo_->HideNote();
    } else {
        const core::encoding::Encoded file = core::encoding::fromPane(text, encoding);
        core::fs::saveFile(path, file.bytes);
        if (file.references > 0)
            memo_->ShowNote(core::encoding::referencesNote(path, file.references));
        else if (file.replaced > 0)
            memo_->ShowNote(core::encoding::replacedNote(path, encoding, file.replaced));
        else
            memo_->HideNote();
    }
    memo_->setEncoding(encoding);
}

TEncoding TMemoLines::readEncoding() const { return memo_->encoding(); }
void TMemoLines::writeEncoding(TEncoding v) { memo_->setEncoding(v); }

void TMemoLines::SaveToFile(std::string_view path) const {
    core::fs::saveFile(path, core::cp1251::encodeFromUtf8(memo_->utf8Text()));
}

void TMemoLines::LoadFromFileUndoably(std::string_view path) {
    memo_->replaceUndoably([&] { LoadFromFile(path); });
}

void TMemoLines::Clear() { memo_->Clear(); }

std::string TMemoLines::readText() const { return std::string(memo_->utf8Text()); }
void TMemoLines::writeText(std::string v) { memo_->setUtf8Text(v); }

TMemo::TMemo(QWidget* parent, const char* name)
    : QsciScintilla(containerOf(parent)), TControl(this),
      lines_(std::make_unique<TMemoLines>(this)), Lines(lines_.get()),
      access_(std::make_unique<MemoAccessibility>(this)) {
    setObjectName(QString::fromLatin1(name));
    // The document QScintilla starts with keeps a style byte for every byte of text; a plain
    // pane needs none. What follows sets up the new document.
    replaceDocument(0, [] {});
    setUtf8(true);
    setEolMode(EolWindows);
    setEolVisibility(false);
    setLexer(nullptr);
    SendScintilla(SCI_SETLEXER, static_cast<unsigned long>(SCLEX_NULL));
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
    for (int key :
         {kCtrl | 'D', kCtrl | 'L', kCtrl | kShift | 'L', kCtrl | kShift | 'T', kCtrl | 'T',
          kCtrl | 'U', kCtrl | kShift | 'U', kCtrl | kShift | 'Z', int(SCK_INSERT)})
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
    writeScrollBars(ssNone);
    showSelection(false);
    setUpOffers();
    show();
}

TMemo::~TMemo() { tearDownOffers(); }

std::string_view TMemo::utf8Text() const {
    long length = SendScintilla(SCI_GETLENGTH);
    if (length <= 0)
        return {};
    const char* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return std::string_view(text, static_cast<std::size_t>(length));
}

// Every replacement of the whole text goes to a new document, sized for its text first, so
// that nothing of the old text's memory stays behind. The old document is kept until the new
// one is complete: a read that fails halfway leaves the old text as it was. Loading leaves
// nothing to undo, as a fresh text in an edit field does; collecting the old text for undo
// would also double the cost of a large document.
template <typename Fill> void TMemo::replaceDocument(std::size_t bytes, Fill fill) {
    // What Scintilla keeps with the document rather than the view goes over to the new one.
    const long codePage = SendScintilla(SCI_GETCODEPAGE);
    const long eolMode = SendScintilla(SCI_GETEOLMODE);
    const long readOnly = SendScintilla(SCI_GETREADONLY);
    const long tabIndents = SendScintilla(SCI_GETTABINDENTS);
    const long backspaceUnindents = SendScintilla(SCI_GETBACKSPACEUNINDENTS);
    ScintillaDocument old = ScintillaDocument::shownIn(this);
    access_->beginReplace();
    // Only a document that may be coloured keeps a style byte for each byte of its text.
    const long options =
        wantsStyleBytes(bytes) ? SC_DOCUMENTOPTION_DEFAULT : SC_DOCUMENTOPTION_STYLES_NONE;
    ScintillaDocument::create(this, options).show();
    SendScintilla(SCI_SETCODEPAGE, codePage);
    SendScintilla(SCI_SETEOLMODE, eolMode);
    SendScintilla(SCI_SETTABINDENTS, tabIndents);
    SendScintilla(SCI_SETBACKSPACEUNINDENTS, backspaceUnindents);
    SendScintilla(SCI_SETXOFFSET, 0L);
    // The width to scroll sideways is that of the new text's lines, found as they are drawn.
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    setUpLexing();
    SendScintilla(SCI_SETSTATUS, static_cast<long>(SC_STATUS_OK));
    auto putBack = [&] {
        access_->cancelReplace();
        old.show();
        old.reset();
        setUpLexing();
        SendScintilla(SCI_SETSTATUS, static_cast<long>(SC_STATUS_OK));
    };
    try {
        if (bytes > 0) {
            // A little room to spare: Scintilla moves the whole text to a larger buffer when
            // an insertion would fill it, and reading it through a pointer inserts one byte.
            SendScintilla(SCI_ALLOCATE, bytes + 16);
            SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
            fill();
            SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
        }
        // Scintilla reports running out of memory only through its status.
        if (SendScintilla(SCI_GETSTATUS) == SC_STATUS_BADALLOC)
            throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
        putBack();
        throw core::outOfMemory();
    } catch (...) {
        putBack();
        throw;
    }
    // The old text's memory goes now, unless it is kept for undo.
    old.reset();
    SendScintilla(SCI_SETREADONLY, readOnly);
    access_->endReplace();
}

void TMemo::setUtf8Text(const std::string& text) {
    // A text ends at its first NUL, as the edit field's does.
    const std::size_t length = std::strlen(text.c_str());
    replaceDocument(length, [&] { SendScintilla(SCI_APPENDTEXT, length, text.c_str()); });
}

void TMemo::copyIntoNewDocument(std::string_view text) {
    // The old document, and so text, stays whole until the new one has all of it.
    replaceDocument(text.size(), [&] {
        SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    });
}

bool TMemo::holdsText(const core::text::ReadPiece& read, const core::text::Sizes& sizes) const {
    std::string_view current = utf8Text();
    if (current.size() != sizes.utf8)
        return false;
    bool same = true;
    core::text::decode(
        read,
        [&](std::string_view piece) {
            same = current.substr(0, piece.size()) == piece;
            current.remove_prefix(std::min(piece.size(), current.size()));
            return same;
        },
        0, sizes.bytes);
    return same && current.empty();
}

void TMemo::takeText(const core::text::ReadPiece& read, const core::text::Sizes& sizes) {
    // Pieces small enough to stay in the processor's cache between the decoder and Scintilla's
    // copy of them, and never more room than the text needs.
    constexpr std::size_t kMostRoom = 256 << 10;
    replaceDocument(sizes.utf8, [&] {
        core::text::decode(
            read,
            [this](std::string_view piece) {
                SendScintilla(SCI_APPENDTEXT, piece.size(), piece.data());
                return true;
            },
            std::min(kMostRoom, sizes.utf8), sizes.bytes);
    });
}

bool TMemo::holdsText(std::size_t bytes, const Pieces& pieces) const {
    std::string_view current = utf8Text();
    if (current.size() != bytes)
        return false;
    bool same = true;
    pieces([&](std::string_view piece) {
        same = current.substr(0, piece.size()) == piece;
        current.remove_prefix(std::min(piece.size(), current.size()));
        return same;
    });
    return same && current.empty();
}

void TMemo::takeText(std::size_t bytes, const Pieces& pieces) {
    replaceDocument(bytes, [&] {
        pieces([this](std::string_view piece) {
            SendScintilla(SCI_APPENDTEXT, piece.size(), piece.data());
            return true;
        });
    });
}

void TMemo::useLineBreak(core::encoding::LineBreak lineBreak) {
    using core::encoding::LineBreak;
    SendScintilla(SCI_SETEOLMODE, lineBreak == LineBreak::Lf   ? long(SC_EOL_LF)
                                  : lineBreak == LineBreak::Cr ? long(SC_EOL_CR)
                                                               : long(SC_EOL_CRLF));
}

void TMemo::setEncoding(TEncoding encoding) {
    encoding_ = encoding;
    holdsDocument_ = true;
    setAccessibleDescription(
        QStringLiteral("Кодировка: ") +
        QString::fromUtf8(core::encoding::name(encoding).data(),
                          static_cast<qsizetype>(core::encoding::name(encoding).size())));
}

bool TMemo::readModified() const { return forcedModified_ || SendScintilla(SCI_GETMODIFY) != 0; }

void TMemo::writeModified(bool v) {
    forcedModified_ = v;
    if (!v)
        SendScintilla(SCI_SETSAVEPOINT);
}

// The replaced text is kept as its whole document, which the replacement takes the place of:
// nothing of it is copied, and the memory it holds is what it held on screen.
void TMemo::replaceUndoably(const std::function<void()>& replace) {
    const TEncoding encodingBefore = encoding_;
    ScintillaDocument before = ScintillaDocument::shownIn(this);
    const bool hadText = SendScintilla(SCI_GETLENGTH) > 0;
    replace();
    if (before.isShown())
        return; // the same text: nothing was replaced
    replaced_ = hadText ? std::move(before) : ScintillaDocument();
    replacedEncoding_ = encodingBefore;
    before.reset();
    replacing_.reset();
}

// Puts a kept document on screen, keeping the one there in slot.
void TMemo::showKept(ScintillaDocument& kept, ScintillaDocument& slot) {
    ScintillaDocument current = ScintillaDocument::shownIn(this);
    access_->beginReplace();
    kept.show();
    kept.reset();
    SendScintilla(SCI_SETXOFFSET, 0L);
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
    setUpLexing();
    access_->endReplace();
    slot = std::move(current);
}

bool TMemo::canUndoReplacement() const {
    return !isReadOnly() && replaced_ && SendScintilla(SCI_CANUNDO) == 0;
}

bool TMemo::undoReplacement() {
    if (!canUndoReplacement())
        return false;
    replacingWasClean_ = !readModified();
    showKept(replaced_, replacing_);
    // The text comes back in its own encoding.
    replacingEncoding_ = encoding_;
    encoding_ = replacedEncoding_;
    if (holdsDocument_)
        setEncoding(encoding_);
    HideNote();
    // The text comes back as one step, with no history of its own behind it.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    // The text is now one that was neither loaded nor saved.
    forcedModified_ = true;
    return true;
}

bool TMemo::redoReplacement() {
    if (isReadOnly() || !replacing_ || SendScintilla(SCI_CANREDO) != 0)
        return false;
    if (SendScintilla(SCI_CANUNDO) != 0) {
        replacing_.reset(); // typed over since: the replacement is gone
        return false;
    }
    showKept(replacing_, replaced_);
    replacedEncoding_ = encoding_;
    encoding_ = replacingEncoding_;
    if (holdsDocument_)
        setEncoding(encoding_);
    HideNote();
    forcedModified_ = !replacingWasClean_;
    return true;
}

// Esc is the window's first (a reference window puts itself away on it), unless the pane has
// a list or a tip of its own open to close; a window that does nothing with it leaves it to
// the pane as before.
bool TMemo::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !isListActive() &&
            !isCallTipActive())
            return QWidget::event(event);
    }
    return offerEvent(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const auto mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool undoKey = (event->key() == Qt::Key_Z && mods == Qt::ControlModifier) ||
                         (event->key() == Qt::Key_Backspace && mods == Qt::AltModifier);
    const bool redoKey = event->key() == Qt::Key_Y && mods == Qt::ControlModifier;
    if ((undoKey && undoReplacement()) || (redoKey && redoReplacement())) {
        event->accept();
        return;
    }
    // Esc puts a note away, unless a list or tip of the editor's own is open to take it.
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && note_ && note_->isVisible() &&
        SendScintilla(SCI_AUTOCACTIVE) == 0 && SendScintilla(SCI_CALLTIPACTIVE) == 0) {
        HideNote();
        event->accept();
        return;
    }
    // Alt with a key is a command or nothing, never typing, as in an edit field: the editor
    // would type the letter of an Alt combination that no menu or command takes. Alt with
    // Ctrl is AltGr on some keyboards, and types.
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier) &&
        !event->text().isEmpty()) {
        QKeyEvent command(event->type(), event->key(), event->modifiers(), QString(),
                          event->isAutoRepeat(), static_cast<ushort>(event->count()));
        QsciScintilla::keyPressEvent(&command);
        event->setAccepted(command.isAccepted());
        return;
    }
    QsciScintilla::keyPressEvent(event);
    // Typed over, the replacement cannot come back: its document goes at once.
    if (replacing_ && SendScintilla(SCI_CANUNDO) != 0)
        replacing_.reset();
}

void TMemo::SelectAll() { selectAll(true); }
void TMemo::Clear() { setUtf8Text({}); }

void TMemo::writeScrollBars(TScrollStyle v) {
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

void TMemo::writeWordWrap(bool v) {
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
    if (wraps_ && wrapMode() != WrapWord)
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
    // A match found from elsewhere is now seen as the selection it is.
    ClearMatchMark();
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
    addCommandsTo(menu);
    menu.exec(event->globalPos());
}

void TMemo::PopupSubMenu(const std::string& name) {
    refreshCommands();
    QMenu menu(this);
    QAction* current = nullptr; // the choice made, where the commands are choices
    for (const Command& c : commands_)
        if (c.given.SubMenu == name) {
            menu.addAction(c.action);
            if (!current && c.action->isChecked())
                current = c.action;
        }
    if (menu.isEmpty())
        return;
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    QPoint at(static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, caret)),
              static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, caret) +
                               SendScintilla(SCI_TEXTHEIGHT, 0UL)));
    // A caret scrolled out of sight opens the menu at the pane's corner.
    if (!viewport()->rect().contains(at))
        at = QPoint(0, 0);
    // The keyboard starts on the choice made, which a screen reader reads out first: set once
    // the menu is up, since showing it clears its active item.
    if (current)
        QMetaObject::invokeMethod(
            &menu, [&menu, current] { menu.setActiveAction(current); }, Qt::QueuedConnection);
    menu.exec(viewport()->mapToGlobal(at), current);
}

void TMemo::SubMenuShortCut(const std::string& name, const std::string& shortCut) {
    auto* action = new QAction(this);
    action->setShortcut(QKeySequence(QString::fromStdString(shortCut), QKeySequence::PortableText));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, name] { PopupSubMenu(name); });
    subMenuKeys_.push_back({name, action});
}

void TMemo::ShowNote(const std::string& text) {
    if (!note_) {
        note_ = new MemoNote(this);
        connect(note_, &MemoNote::clicked, this, &TMemo::HideNote);
    }
    note_->setText(QString::fromStdString(text));
    // Hidden first, so that a note in place of another is announced like the first.
    note_->hide();
    note_->show();
    placeNote();
}

void TMemo::HideNote() {
    if (!note_ || note_->isHidden())
        return;
    note_->hide();
    setViewportMargins(0, 0, 0, 0);
}

std::string TMemo::Note() const {
    return note_ && !note_->isHidden() ? note_->text().toStdString() : std::string();
}

// The strip is cut from the bottom of the text's area, above the horizontal scroll bar, as
// high as the note's wrapped text and never more than half the area.
void TMemo::placeNote() {
    if (!note_ || note_->isHidden())
        return;
    QRect area = contentsRect();
    if (verticalScrollBar()->isVisible())
        area.setRight(area.right() - verticalScrollBar()->width());
    if (horizontalScrollBar()->isVisible())
        area.setBottom(area.bottom() - horizontalScrollBar()->height());
    const int height =
        std::max(0, std::min(note_->heightForWidth(area.width()), area.height() / 2));
    if (viewportMargins().bottom() != height)
        setViewportMargins(0, 0, 0, height);
    note_->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QsciScintilla::resizeEvent(event);
    placeNote();
}

void TMemo::AddCommand(TMemoCommand command) {
    QAction* action = new QAction(QString::fromStdString(command.Caption), this);
    if (command.Caption.empty()) {
        action->setSeparator(true);
    } else {
        if (!command.ShortCut.empty()) {
            action->setShortcut(
                QKeySequence(QString::fromStdString(command.ShortCut), QKeySequence::PortableText));
            action->setShortcutContext(Qt::WindowShortcut);
            // An action's key works only for a widget that has it.
            addAction(action);
        }
        if (command.Checked)
            action->setCheckable(true);
        if (!command.RadioGroup.empty()) {
            QActionGroup* group = nullptr;
            for (const Command& c : commands_)
                if (c.given.RadioGroup == command.RadioGroup)
                    group = c.action->actionGroup();
            if (!group)
                group = new QActionGroup(this);
            group->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, action] {
            for (const Command& c : commands_)
                if (c.action == action) {
                    // A key of a command that is off does nothing, as its greyed item would.
                    if (c.given.Enabled && !c.given.Enabled()) {
                        refreshCommands();
                        return;
                    }
                    std::function<void()> run = c.given.OnExecute;
                    dispatch([&] {
                        if (run)
                            run();
                    });
                    refreshCommands();
                    return;
                }
        });
    }
    commands_.push_back(Command{std::move(command), action});
}

void TMemo::refreshCommands() {
    for (const Command& c : commands_) {
        if (c.given.CaptionNow)
            c.action->setText(QString::fromStdString(c.given.CaptionNow()));
        if (c.given.Checked)
            c.action->setChecked(c.given.Checked());
        if (c.given.Enabled)
            c.action->setEnabled(c.given.Enabled());
    }
}

void TMemo::addCommandsTo(QMenu& menu) {
    if (commands_.empty())
        return;
    refreshCommands();
    menu.addSeparator();
    std::vector<std::pair<std::string, QMenu*>> submenus;
    for (const Command& c : commands_) {
        if (c.given.SubMenu.empty()) {
            menu.addAction(c.action);
            continue;
        }
        auto found = std::find_if(submenus.begin(), submenus.end(),
                                  [&](const auto& s) { return s.first == c.given.SubMenu; });
        if (found == submenus.end()) {
            QMenu* sub = menu.addMenu(QString::fromStdString(c.given.SubMenu));
            // The key is shown beside the item; it works through the pane's own action.
            for (const auto& [subMenu, key] : subMenuKeys_)
                if (subMenu == c.given.SubMenu) {
                    sub->menuAction()->setShortcut(key->shortcut());
                    sub->menuAction()->setShortcutContext(Qt::WidgetShortcut);
                }
            found = submenus.insert(submenus.end(), {c.given.SubMenu, sub});
        }
        found->second->addAction(c.action);
    }
}

} // namespace vcl
