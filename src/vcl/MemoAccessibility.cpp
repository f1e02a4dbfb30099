/*
 * Tells assistive clients what happens in a Scintilla pane by turning its notifications into Qt
 * accessibility events, and converts between Scintilla's byte positions and the UTF-16 offsets
 * those events carry. One shared observer switches the attached panes on and off as clients come
 * and go, and an inactive pane announces no edits or caret moves. Single edits arrive before they
 * happen: a deletion is announced at once, an insertion is held until its text is in place. A
 * replacement of the whole text goes between beginReplace and endReplace, which silence the single
 * edits and announce one removal and insertion in slices.
 */
#include "MemoAccessibility.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessible>
#include <QMetaObject>

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl {

namespace {

using Sci = QsciScintillaBase;
// Qt counts text in UTF-16 code units and Scintilla in bytes; this per-line index spares a count
// from the start of the document at each conversion.
constexpr long kUtf16 = Sci::SC_LINECHARACTERINDEX_UTF16;

// Every pane hears when an assistive client comes or goes.
class Observer : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        active_ = active;
        for (MemoAccessibility* memo : memos_)
            memo->setActive(active);
    }
    bool active() const { return active_; }
    void add(MemoAccessibility* memo) { memos_.push_back(memo); }
    void remove(MemoAccessibility* memo) { std::erase(memos_, memo); }

private:
    // Asked once here, because the observer is told of later changes but not of the state it
    // starts in.
    bool active_ = QAccessible::isActive();
    std::vector<MemoAccessibility*> memos_;
};

Observer& observer() {
    // Never deleted: Qt holds it in its list of observers until the very end.
    static Observer* o = [] {
        auto* made = new Observer;
        QAccessible::installActivationObserver(made);
        return made;
    }();
    return *o;
}

} // namespace

// The events live on the caller's stack, so whatever receives one must be done with the pointer
// when it returns.
core::Seam<MemoAccessibility::Notice> MemoAccessibility::noticeSeam{
    [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); }};

void MemoAccessibility::notify(QAccessibleEvent& event) { noticeSeam(&event); }

MemoAccessibility::MemoAccessibility(QsciScintillaBase* memo) : QObject(nullptr), memo_(memo) {
    observer().add(this);
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                modified(position, type, length);
            });
    connect(memo, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int flags) { updated(flags); });
    // Takes over the present state, since a client may have been active long before this pane was
    // made.
    setActive(observer().active());
}

// The observer keeps plain pointers, so a pane left in its list would be called after its
// destruction.
MemoAccessibility::~MemoAccessibility() { observer().remove(this); }

void MemoAccessibility::setActive(bool active) {
    active_ = active;
    // No offset equals -1, so the next update announces the caret wherever it is.
    caret_ = -1;
    // Without a client, Scintilla tells of no change at all: each notice would cost a signal
    // and, in QScintilla's own accessibility code, a count from the start of the document.
    memo_->SendScintilla(
        Sci::SCI_SETMODEVENTMASK,
        active ? static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE)
               : 0UL);
    if (active)
        ensureIndex();
    else if (memo_->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & kUtf16)
        memo_->SendScintilla(Sci::SCI_RELEASELINECHARACTERINDEX,
                             static_cast<unsigned long>(kUtf16));
}

// Called ahead of each conversion because the index belongs to the document, and a pane given
// another document may find none there. Scintilla counts allocations, so the check keeps one
// release enough.
void MemoAccessibility::ensureIndex() {
    if (!(memo_->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & kUtf16))
        memo_->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX,
                             static_cast<unsigned long>(kUtf16));
}

int MemoAccessibility::offsetOf(long position) {
    ensureIndex();
    position = std::clamp(position, 0L, memo_->SendScintilla(Sci::SCI_GETLENGTH));
    unsigned long line = static_cast<unsigned long>(
        memo_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    long start = memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    return static_cast<int>(
        memo_->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, line, kUtf16) +
        memo_->SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), position));
}

long MemoAccessibility::positionOf(int offset) {
    ensureIndex();
    int count = characterCount();
    // A negative offset, or one past the end, means the end of the text.
    if (offset < 0 || offset > count)
        offset = count;
    unsigned long line = static_cast<unsigned long>(memo_->SendScintilla(
        Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), kUtf16));
    long start = memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    long base = memo_->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, line, kUtf16);
    return memo_->SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS,
                                static_cast<unsigned long>(start), offset - base);
}

int MemoAccessibility::characterCount() {
    ensureIndex();
    // The line number equal to the line count is one past the last line, and its start is the
    // length of the whole text.
    return static_cast<int>(memo_->SendScintilla(
        Sci::SCI_INDEXPOSITIONFROMLINE,
        static_cast<unsigned long>(memo_->SendScintilla(Sci::SCI_GETLINECOUNT)), kUtf16));
}

QString MemoAccessibility::text(long from, long to) const {
    if (to <= from)
        return {};
    const char* bytes = reinterpret_cast<const char*>(memo_->SendScintilla(
        Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    return bytes ? QString::fromUtf8(bytes, to - from) : QString();
}

void MemoAccessibility::beginReplace() {
    if (!active_)
        return;
    // A held insertion refers to the old text and must be read before that goes; the old length is
    // likewise out of reach afterwards.
    flushInsertion();
    lengthBefore_ = characterCount();
    replacing_ = true;
}

// As Qt's own text fields do, the old text by its length and the new one in full, but in
// slices: a reader gets every character at its offset, and the text is never copied whole
// beside the pane's own, which would take more memory than the document itself.
void MemoAccessibility::endReplace() {
    if (!replacing_)
        return;
    replacing_ = false;
    caret_ = -1;
    constexpr int kSlice = 1 << 16; // characters, or bytes of UTF-8
    // Each slice is removed at offset 0, as the rest moves up after it. Spaces stand in for the
    // lost text, so only the lengths count: 150000 characters go as 65536, 65536 and 18928.
    for (int left = lengthBefore_; left > 0; left -= kSlice) {
        QAccessibleTextRemoveEvent event(memo_, 0,
                                         QString(std::min(left, kSlice), QLatin1Char(' ')));
        notify(event);
    }
    const long length = memo_->SendScintilla(Sci::SCI_GETLENGTH);
    int offset = 0;
    // Here from and to count bytes, while offset counts the UTF-16 units already announced.
    for (long from = 0; from < length;) {
        long to = std::min(length, from + kSlice);
        // A slice ends between characters.
        while (to < length && (static_cast<unsigned char>(memo_->SendScintilla(
                                   Sci::SCI_GETCHARAT, static_cast<unsigned long>(to))) &
                               0xC0) == 0x80)
            ++to;
        const QString slice = text(from, to);
        QAccessibleTextInsertEvent event(memo_, offset, slice);
        notify(event);
        offset += static_cast<int>(slice.size());
        from = to;
    }
}

void MemoAccessibility::modified(int position, int type, int length) {
    if (!active_)
        return;
    // Whatever was inserted before is in place by the time the next change is announced.
    flushInsertion();
    if (replacing_)
        return;
    if (type & Sci::SC_MOD_BEFOREINSERT) {
        // The text is not in the document yet, so only its place is kept. The queued call
        // announces it if neither another change nor an update does so first.
        pendingAt_ = position;
        pendingLength_ = length;
        QMetaObject::invokeMethod(
            this, [this] { flushInsertion(); }, Qt::QueuedConnection);
    } else if (type & Sci::SC_MOD_BEFOREDELETE) {
        // The deleted text can still be read here, before Scintilla takes it out.
        QAccessibleTextRemoveEvent event(memo_, offsetOf(position),
                                         text(position, position + length));
        notify(event);
    }
}

void MemoAccessibility::flushInsertion() {
    if (pendingAt_ < 0)
        return;
    long at = pendingAt_;
    // Cleared before the event goes out, so that a flush arriving meanwhile, or the queued one
    // later, does not announce the insertion twice.
    pendingAt_ = -1;
    QAccessibleTextInsertEvent event(memo_, offsetOf(at), text(at, at + pendingLength_));
    notify(event);
}

void MemoAccessibility::updated(int flags) {
    if (!active_)
        return;
    // The insertion goes first, so that a client knows the new text before it hears of a caret
    // placed in or after it.
    flushInsertion();
    int caret = offsetOf(memo_->SendScintilla(Sci::SCI_GETCURRENTPOS));
    if (caret != caret_) {
        caret_ = caret;
        QAccessibleTextCursorEvent event(memo_, caret);
        notify(event);
    }
    long from = memo_->SendScintilla(Sci::SCI_GETSELECTIONSTART);
    long to = memo_->SendScintilla(Sci::SCI_GETSELECTIONEND);
    if ((flags & Sci::SC_UPDATE_SELECTION) && from != to) {
        QAccessibleTextSelectionEvent event(memo_, offsetOf(from), offsetOf(to));
        notify(event);
    }
}

} // namespace vcl
