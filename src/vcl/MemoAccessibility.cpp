#include "MemoAccessible.h"

#include "Memo.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QMetaObject>

#include <algorithm>
#include <utility>
#include <vector>

namespace vcl {

namespace {

using Sci = QsciScintillaBase;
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
    bool active_ = QAccessible::isActive();
    std::vector<MemoAccessibility*> memos_;
};

QAccessibleInterface* factory(const QString& className, QObject* object);

Observer& observer() {
    // Never deleted: Qt holds it in its list of observers until the very end.
    static Observer* o = [] {
        auto* made = new Observer;
        QAccessible::installActivationObserver(made);
        QAccessible::installFactory(factory);
        return made;
    }();
    return *o;
}

// The pane as a screen reader sees it: its text, caret and selection in UTF-16 offsets, read
// and edited through Scintilla a line at a time, never through a copy of the whole text.
// It stands in for QScintilla's own, which counts from the start of the document each time.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit MemoAccessible(TMemo* memo)
        : QAccessibleWidget(memo, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        if (memo()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        return s;
    }

    // Selection
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (index != 0 || !hasSelection())
            return;
        *startOffset = access()->offsetOf(send(Sci::SCI_GETSELECTIONSTART));
        *endOffset = access()->offsetOf(send(Sci::SCI_GETSELECTIONEND));
    }
    int selectionCount() const override { return hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override {
        if (index == 0)
            send(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(send(Sci::SCI_GETCURRENTPOS)));
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        if (index == 0)
            send(Sci::SCI_SETSEL, static_cast<unsigned long>(access()->positionOf(startOffset)),
                 access()->positionOf(endOffset));
    }

    // Caret
    int cursorPosition() const override {
        return access()->offsetOf(send(Sci::SCI_GETCURRENTPOS));
    }
    void setCursorPosition(int position) override {
        send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(access()->positionOf(position)));
    }

    // Text
    QString text(int startOffset, int endOffset) const override {
        long from = access()->positionOf(startOffset), to = access()->positionOf(endOffset);
        return from < to ? access()->text(from, to) : QString();
    }
    int characterCount() const override { return access()->characterCount(); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override {
        *startOffset = *endOffset = -1;
        long from = 0, to = 0;
        if (!boundaries(access()->positionOf(offset), type, &from, &to))
            return {};
        return found(from, to, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override {
        *startOffset = *endOffset = -1;
        long from = 0, to = 0;
        if (!boundaries(access()->positionOf(offset), type, &from, &to) || from == 0 ||
            !boundaries(from - 1, type, &from, &to))
            return {};
        return found(from, to, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override {
        *startOffset = *endOffset = -1;
        long from = 0, to = 0;
        if (!boundaries(access()->positionOf(offset), type, &from, &to) || to >= length() ||
            !boundaries(to, type, &from, &to))
            return {};
        return found(from, to, startOffset, endOffset);
    }

    // Geometry
    QRect characterRect(int offset) const override {
        long position = access()->positionOf(offset);
        unsigned long at = static_cast<unsigned long>(position);
        int x = static_cast<int>(send(Sci::SCI_POINTXFROMPOSITION, 0UL, position));
        int y = static_cast<int>(send(Sci::SCI_POINTYFROMPOSITION, 0UL, position));
        long after = send(Sci::SCI_POSITIONAFTER, at);
        QString c = after > position ? access()->text(position, after) : QString();
        int height = static_cast<int>(send(Sci::SCI_TEXTHEIGHT, 0UL));
        QRect rect(x, y, QFontMetrics(memo()->font()).horizontalAdvance(c), height);
        rect.moveTo(memo()->viewport()->mapToGlobal(rect.topLeft()));
        return rect;
    }
    int offsetAtPoint(const QPoint& point) const override {
        QPoint p = memo()->viewport()->mapFromGlobal(point);
        long position = send(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), p.y());
        return position < 0 ? -1 : access()->offsetOf(position);
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(access()->positionOf(endIndex)),
             access()->positionOf(startIndex));
    }
    // The pane is plain: one run of one font and colour.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        if (offset < 0 || offset > *endOffset) {
            *startOffset = *endOffset = -1;
            return {};
        }
        QFont f = memo()->font();
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;")
            .arg(f.family())
            .arg(f.pointSizeF());
    }

    // Editing, as the pane itself allows it
    void deleteText(int startOffset, int endOffset) override {
        long from = access()->positionOf(startOffset), to = access()->positionOf(endOffset);
        if (from < to)
            send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(from), to - from);
    }
    void insertText(int offset, const QString& text) override {
        QByteArray utf8 = text.toUtf8();
        memo()->SendScintilla(Sci::SCI_INSERTTEXT,
                              static_cast<uintptr_t>(access()->positionOf(offset)), utf8.constData());
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QByteArray utf8 = text.toUtf8();
        send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(access()->positionOf(startOffset)),
             access()->positionOf(endOffset));
        memo()->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()),
                              utf8.constData());
    }

private:
    TMemo* memo() const { return static_cast<TMemo*>(widget()); }
    MemoAccessibility* access() const { return memo()->accessibility(); }
    long send(unsigned int message, unsigned long w = 0, long l = 0) const {
        return memo()->SendScintilla(message, w, l);
    }
    long length() const { return send(Sci::SCI_GETLENGTH); }
    bool hasSelection() const {
        return send(Sci::SCI_GETSELECTIONSTART) != send(Sci::SCI_GETSELECTIONEND);
    }

    QString found(long from, long to, int* startOffset, int* endOffset) const {
        *startOffset = access()->offsetOf(from);
        *endOffset = access()->offsetOf(to);
        return access()->text(from, to);
    }

    // The stretch of the given kind around a position, in byte positions. A word is the one
    // the position touches, or else the one before it; a line takes its break with it, and a
    // paragraph is a line.
    bool boundaries(long position, QAccessible::TextBoundaryType type, long* from, long* to) const {
        const unsigned long at = static_cast<unsigned long>(position);
        switch (type) {
        case QAccessible::CharBoundary:
            *from = position;
            *to = send(Sci::SCI_POSITIONAFTER, at);
            return *to > *from;
        case QAccessible::WordBoundary:
            *from = send(Sci::SCI_WORDSTARTPOSITION, at, 1);
            *to = send(Sci::SCI_WORDENDPOSITION, at, 1);
            if (*from == *to) {
                *to = send(Sci::SCI_WORDSTARTPOSITION, at, 0);
                if (*to == 0)
                    return false;
                *from = send(Sci::SCI_WORDSTARTPOSITION, static_cast<unsigned long>(*to), 1);
            }
            return *to > *from;
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            unsigned long line = static_cast<unsigned long>(send(Sci::SCI_LINEFROMPOSITION, at));
            *from = send(Sci::SCI_POSITIONFROMLINE, line);
            *to = send(Sci::SCI_POSITIONFROMLINE, line + 1);
            if (*to < 0)
                *to = length();
            return *to > *from;
        }
        case QAccessible::NoBoundary:
            *from = 0;
            *to = length();
            return true;
        case QAccessible::SentenceBoundary:
        default:
            return false;
        }
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (className == QLatin1String(TMemo::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new MemoAccessible(static_cast<TMemo*>(object));
    return nullptr;
}

} // namespace

core::Seam<MemoAccessibility::Notice> MemoAccessibility::noticeSeam{
    [](QAccessibleEvent* event) { QAccessible::updateAccessibility(event); }};

void MemoAccessibility::notify(QAccessibleEvent& event) { noticeSeam(&event); }

MemoAccessibility::MemoAccessibility(TMemo* memo) : QObject(nullptr), memo_(memo) {
    observer().add(this);
    connect(memo, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                modified(position, type, length);
            });
    connect(memo, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int flags) { updated(flags); });
    setActive(observer().active());
}

MemoAccessibility::~MemoAccessibility() { observer().remove(this); }

void MemoAccessibility::setActive(bool active) {
    active_ = active;
    caret_ = -1;
    // Without a client, Scintilla tells of no change at all: each notice would cost a signal
    // and, in QScintilla's own accessibility code, a count from the start of the document.
    memo_->SendScintilla(Sci::SCI_SETMODEVENTMASK,
                         active ? static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT |
                                                             Sci::SC_MOD_BEFOREDELETE)
                                : 0UL);
    if (active)
        ensureIndex();
    else if (memo_->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & kUtf16)
        memo_->SendScintilla(Sci::SCI_RELEASELINECHARACTERINDEX, static_cast<unsigned long>(kUtf16));
}

void MemoAccessibility::ensureIndex() {
    if (!(memo_->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX) & kUtf16))
        memo_->SendScintilla(Sci::SCI_ALLOCATELINECHARACTERINDEX, static_cast<unsigned long>(kUtf16));
}

int MemoAccessibility::offsetOf(long position) {
    ensureIndex();
    position = std::clamp(position, 0L, memo_->SendScintilla(Sci::SCI_GETLENGTH));
    unsigned long line =
        static_cast<unsigned long>(memo_->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
    long start = memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    return static_cast<int>(memo_->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, line, kUtf16) +
                            memo_->SendScintilla(Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(start), position));
}

long MemoAccessibility::positionOf(int offset) {
    ensureIndex();
    int count = characterCount();
    if (offset < 0 || offset > count)
        offset = count;
    unsigned long line = static_cast<unsigned long>(
        memo_->SendScintilla(Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset), kUtf16));
    long start = memo_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    long base = memo_->SendScintilla(Sci::SCI_INDEXPOSITIONFROMLINE, line, kUtf16);
    return memo_->SendScintilla(Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(start),
                                offset - base);
}

int MemoAccessibility::characterCount() {
    ensureIndex();
    return static_cast<int>(memo_->SendScintilla(
        Sci::SCI_INDEXPOSITIONFROMLINE,
        static_cast<unsigned long>(memo_->SendScintilla(Sci::SCI_GETLINECOUNT)), kUtf16));
}

QString MemoAccessibility::text(long from, long to) const {
    if (to <= from)
        return {};
    const char* bytes = reinterpret_cast<const char*>(
        memo_->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    return bytes ? QString::fromUtf8(bytes, to - from) : QString();
}

void MemoAccessibility::beginReplace() {
    if (!active_)
        return;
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
    for (int left = lengthBefore_; left > 0; left -= kSlice) {
        QAccessibleTextRemoveEvent event(memo_, 0, QString(std::min(left, kSlice), QLatin1Char(' ')));
        notify(event);
    }
    const long length = memo_->SendScintilla(Sci::SCI_GETLENGTH);
    int offset = 0;
    for (long from = 0; from < length;) {
        long to = std::min(length, from + kSlice);
        // A slice ends between characters.
        while (to < length &&
               (static_cast<unsigned char>(memo_->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(to))) & 0xC0) == 0x80)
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
        pendingAt_ = position;
        pendingLength_ = length;
        QMetaObject::invokeMethod(this, [this] { flushInsertion(); }, Qt::QueuedConnection);
    } else if (type & Sci::SC_MOD_BEFOREDELETE) {
        QAccessibleTextRemoveEvent event(memo_, offsetOf(position), text(position, position + length));
        notify(event);
    }
}

void MemoAccessibility::flushInsertion() {
    if (pendingAt_ < 0)
        return;
    long at = pendingAt_;
    pendingAt_ = -1;
    QAccessibleTextInsertEvent event(memo_, offsetOf(at), text(at, at + pendingLength_));
    notify(event);
}

void MemoAccessibility::updated(int flags) {
    if (!active_)
        return;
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
