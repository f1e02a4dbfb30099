#include "MemoAccessible.h"

#include "Memo.h"

#include <QFontMetrics>

namespace vcl {

namespace {

using Sci = QsciScintillaBase;

} // namespace

MemoAccessible::MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

void* MemoAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessible::State MemoAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiLine = true;
    s.selectableText = true;
    if (memo()->isReadOnly())
        s.readOnly = true;
    else
        s.editable = true;
    return s;
}

void MemoAccessible::selection(int index, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (index != 0 || !hasSelection())
        return;
    *startOffset = access()->offsetOf(send(Sci::SCI_GETSELECTIONSTART));
    *endOffset = access()->offsetOf(send(Sci::SCI_GETSELECTIONEND));
}

int MemoAccessible::selectionCount() const { return hasSelection() ? 1 : 0; }

void MemoAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int index) {
    if (index == 0)
        send(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(send(Sci::SCI_GETCURRENTPOS)));
}

void MemoAccessible::setSelection(int index, int startOffset, int endOffset) {
    if (index == 0)
        send(Sci::SCI_SETSEL, static_cast<unsigned long>(access()->positionOf(startOffset)),
             access()->positionOf(endOffset));
}

int MemoAccessible::cursorPosition() const {
    return access()->offsetOf(send(Sci::SCI_GETCURRENTPOS));
}

void MemoAccessible::setCursorPosition(int position) {
    send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(access()->positionOf(position)));
}

QString MemoAccessible::text(int startOffset, int endOffset) const {
    long from = access()->positionOf(startOffset), to = access()->positionOf(endOffset);
    return from < to ? access()->text(from, to) : QString();
}

int MemoAccessible::characterCount() const { return access()->characterCount(); }

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                     int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    long from = 0, to = 0;
    if (!boundaries(access()->positionOf(offset), type, &from, &to))
        return {};
    return found(from, to, startOffset, endOffset);
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                         int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    long from = 0, to = 0;
    if (!boundaries(access()->positionOf(offset), type, &from, &to) || from == 0 ||
        !boundaries(from - 1, type, &from, &to))
        return {};
    return found(from, to, startOffset, endOffset);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                        int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    long from = 0, to = 0;
    if (!boundaries(access()->positionOf(offset), type, &from, &to) || to >= length() ||
        !boundaries(to, type, &from, &to))
        return {};
    return found(from, to, startOffset, endOffset);
}

QRect MemoAccessible::characterRect(int offset) const {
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

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
    QPoint p = memo()->viewport()->mapFromGlobal(point);
    long position = send(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(p.x()), p.y());
    return position < 0 ? -1 : access()->offsetOf(position);
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
    send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(access()->positionOf(endIndex)),
         access()->positionOf(startIndex));
}

QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    if (offset < 0 || offset > *endOffset) {
        *startOffset = *endOffset = -1;
        return {};
    }
    QFont f = memo()->font();
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;").arg(f.family()).arg(f.pointSizeF());
}

void MemoAccessible::deleteText(int startOffset, int endOffset) {
    long from = access()->positionOf(startOffset), to = access()->positionOf(endOffset);
    if (from < to)
        send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(from), to - from);
}

void MemoAccessible::insertText(int offset, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    memo()->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<uintptr_t>(access()->positionOf(offset)),
                          utf8.constData());
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    send(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(access()->positionOf(startOffset)),
         access()->positionOf(endOffset));
    memo()->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()),
                          utf8.constData());
}

TMemo* MemoAccessible::memo() const { return static_cast<TMemo*>(widget()); }

MemoAccessibility* MemoAccessible::access() const { return memo()->accessibility(); }

long MemoAccessible::send(unsigned int message, unsigned long w, long l) const {
    return memo()->SendScintilla(message, w, l);
}

long MemoAccessible::length() const { return send(Sci::SCI_GETLENGTH); }

bool MemoAccessible::hasSelection() const {
    return send(Sci::SCI_GETSELECTIONSTART) != send(Sci::SCI_GETSELECTIONEND);
}

QString MemoAccessible::found(long from, long to, int* startOffset, int* endOffset) const {
    *startOffset = access()->offsetOf(from);
    *endOffset = access()->offsetOf(to);
    return access()->text(from, to);
}

bool MemoAccessible::boundaries(long position, QAccessible::TextBoundaryType type, long* from,
                                long* to) const {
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

} // namespace vcl
