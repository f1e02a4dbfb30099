#include "DirectoryListBox.h"

#include <core/Folders.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <vector>

namespace vcl {

namespace {

constexpr int kPathRole = Qt::UserRole;

// As a user reads them: without regard to letter case, in any script.
std::vector<std::string> sortedForDisplay(std::vector<std::string> names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    return names;
}

// The folder pictures are drawn here: the style's own come as PNG files in several sizes,
// and decoding them cost more than the rest of the window's start-up.
QIcon folderIcon(bool open) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor edge(0x80, 0x80, 0x00), face(0xFF, 0xFF, 0x80), shade(0xE0, 0xC0, 0x40);
    p.setPen(edge);
    p.setBrush(shade);
    p.drawRect(1, 3, 5, 2); // the tab
    p.drawRect(1, 4, 13, 9);
    p.setBrush(face);
    if (open)
        p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
    else
        p.drawRect(1, 6, 13, 7);
    return QIcon(pixmap);
}

} // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent, const char* name)
    : QListWidget(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    openIcon_ = folderIcon(true);
    closedIcon_ = folderIcon(false);
    directory_ = core::fs::currentDirectory();
    fill();
    show();
}

void TDirectoryListBox::writeDirectory(std::string v) {
    directory_ = std::move(v);
    fill();
}

void TDirectoryListBox::writeItemHeight(int v) {
    itemHeight_ = v;
    // The entries stay; reading the folder again is not needed for a new height.
    for (int r = 0; r < count(); ++r)
        item(r)->setSizeHint(QSize(0, itemHeight_));
}

std::string TDirectoryListBox::entryPath(int r) const {
    const QListWidgetItem* it = item(r);
    return it ? it->data(kPathRole).toString().toStdString() : std::string();
}

void TDirectoryListBox::openEntry(int r) {
    std::string path = entryPath(r);
    if (path.empty() || !core::fs::enterFolder(path))
        return;
    directory_ = core::fs::currentDirectory();
    fill();
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
        openEntry(currentRow());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        openEntry(index.row());
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

void TDirectoryListBox::fill() {
    clear();
    const QIcon& open = openIcon_;
    const QIcon& closed = closedIcon_;
    auto add = [&](const QString& text, const std::string& path, const QIcon& icon, int indent) {
        auto* entry = new QListWidgetItem(icon, QString(indent * 2, u' ') + text, this);
        entry->setData(kPathRole, QString::fromStdString(path));
        entry->setSizeHint(QSize(0, itemHeight_));
        return entry;
    };
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const core::fs::FolderStep& step : core::fs::stepsFromRoot(directory_))
        current = add(QString::fromStdString(step.name), step.path, open, depth++);
    for (const std::string& name : sortedForDisplay(core::fs::subfolders(directory_)))
        add(QString::fromStdString(name), core::fs::childPath(directory_, name), closed, depth);
    setCurrentItem(current);
    scrollToItem(current);
}

} // namespace vcl
