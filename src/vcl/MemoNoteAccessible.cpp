/*
 * Answers a screen reader's name query with the note's text at that moment.
 */
#include "MemoNoteAccessible.h"

#include "MemoNote.h"

namespace vcl {

MemoNoteAccessible::MemoNoteAccessible(MemoNote* note)
    : QAccessibleWidget(note, QAccessible::Notification) {}

QString MemoNoteAccessible::text(QAccessible::Text t) const {
    // The constructor admits only a MemoNote, so the cast holds.
    if (t == QAccessible::Name)
        return static_cast<const MemoNote*>(widget())->text();
    return QAccessibleWidget::text(t);
}

} // namespace vcl
