#pragma once

#include "Controls.h"

#include <QListWidget>

#include <string>

namespace vcl {

// The folders from the root down to the current directory, the current one selected, then
// its subfolders. Built on the process's current directory; opening an entry (double-click
// or Enter) makes that folder the current directory. A folder that cannot be entered
// changes nothing and reports nothing.
class TDirectoryListBox : public QListWidget, public TControl {
    Q_OBJECT
public:
    TDirectoryListBox(QWidget* parent, const char* name);

    // UTF-8, as the system spells it
    Property<TDirectoryListBox, std::string> Directory{this, &TDirectoryListBox::readDirectory,
                                                       &TDirectoryListBox::writeDirectory};
    Property<TDirectoryListBox, int> ItemHeight{this, &TDirectoryListBox::readItemHeight,
                                                &TDirectoryListBox::writeItemHeight};

    // The full path of an entry.
    std::string entryPath(int row) const;
    // Opens the entry as a double-click would.
    void openEntry(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::string readDirectory() const { return directory_; }
    void writeDirectory(std::string v);
    int readItemHeight() const { return itemHeight_; }
    void writeItemHeight(int v);
    void fill();

    std::string directory_;
    int itemHeight_ = 16;
    QIcon openIcon_, closedIcon_;
};

} // namespace vcl
