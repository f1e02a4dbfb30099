#pragma once

#include "MemoAccessibility.h"

#include <QAccessibleWidget>

namespace vcl {

class TMemo;

// The pane as a screen reader sees it: its text, caret and selection in UTF-16 offsets, read
// and edited through Scintilla a line at a time, never through a copy of the whole text.
// It stands in for QScintilla's own, which counts from the start of the document each time.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit MemoAccessible(TMemo* memo);

    void* interface_cast(QAccessible::InterfaceType t) override;

    QAccessible::State state() const override;

    // Selection
    void selection(int index, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int index) override;
    void setSelection(int index, int startOffset, int endOffset) override;

    // Caret
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    // Text
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override;

    // Geometry
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    // The pane is plain: one run of one font and colour.
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // Editing, as the pane itself allows it
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    TMemo* memo() const;
    MemoAccessibility* access() const;
    long send(unsigned int message, unsigned long w = 0, long l = 0) const;
    long length() const;
    bool hasSelection() const;

    QString found(long from, long to, int* startOffset, int* endOffset) const;

    // The stretch of the given kind around a position, in byte positions. A word is the one
    // the position touches, or else the one before it; a line takes its break with it, and a
    // paragraph is a line.
    bool boundaries(long position, QAccessible::TextBoundaryType type, long* from, long* to) const;
};

} // namespace vcl
