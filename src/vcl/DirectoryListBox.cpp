#include "DirectoryListBox.h"

#include <core/FileOps.h>

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {

constexpr int kPathRole = Qt::UserRole;

std::string join(const std::string& folder, const std::string& name) {
    std::string path = folder;
    if (path != "/")
        path += '/';
    path += name;
    return path;
}

std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        struct stat st;
        if (::stat(join(folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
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
    if (path.empty() || ::chdir(path.c_str()) != 0)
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
    add(QStringLiteral("/"), "/", open, depth++);
    std::string path;
    QListWidgetItem* current = item(0);
    for (const QString& part : QString::fromStdString(directory_).split(u'/', Qt::SkipEmptyParts)) {
        path += '/';
        path += part.toStdString();
        current = add(part, path, open, depth++);
    }
    for (const std::string& name : subfolders(directory_))
        add(QString::fromStdString(name), join(directory_, name), closed, depth);
    setCurrentItem(current);
    scrollToItem(current);
}

} // namespace vcl
