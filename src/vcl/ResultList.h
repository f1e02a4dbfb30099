#pragma once

#include "Controls.h"
#include "SearchEdit.h"

#include <QListWidget>

#include <string>
#include <vector>

namespace vcl {

// A list of results: one line each, replaced as a whole, read by a screen reader entry by
// entry. Moving through it only selects; an entry is chosen with Enter or a double click.
class TResultList : public QListWidget, public TControl {
    Q_OBJECT
public:
    TResultList(QWidget* parent, const char* name);

    // The entries, UTF-8; the first is selected (without being chosen) when there is one.
    void SetItems(const std::vector<std::string>& items);
    ReadOnlyProperty<TResultList, int> Count{this, &TResultList::readCount};
    Property<TResultList, int> ItemIndex{this, &TResultList::readItemIndex,
                                         &TResultList::writeItemIndex};
    // What a screen reader says of the list as a whole besides its name (UTF-8).
    Property<TResultList, std::string> AccessibleDescription{
        this, &TResultList::readAccessibleDescription, &TResultList::writeAccessibleDescription};

    // The selected entry is chosen: Enter, a double click.
    TNotifyEvent OnChoose;
    // Up and PageUp, before the list handles them; setting Key to 0 takes it.
    TKeyEvent OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int readCount() const { return count(); }
    int readItemIndex() const { return currentRow(); }
    void writeItemIndex(int v);
    std::string readAccessibleDescription() const;
    void writeAccessibleDescription(std::string v);
};

} // namespace vcl
