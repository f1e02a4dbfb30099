#pragma once

#include <QAccessibleWidget>

namespace vcl {

class MemoNote;

// A pane's note as a notification, named by its text.
class MemoNoteAccessible : public QAccessibleWidget {
public:
    explicit MemoNoteAccessible(MemoNote* note);
    QString text(QAccessible::Text t) const override;
};

} // namespace vcl
