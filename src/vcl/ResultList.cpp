#include "ResultList.h"

#include "Application.h"

#include <QKeyEvent>

namespace vcl {

TResultList::TResultList(QWidget* parent, const char* name)
    : QListWidget(containerOf(parent)), TControl(this) {
    setObjectName(QString::fromLatin1(name));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One choice on Enter and on a double click, whatever the desktop says of single clicks.
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { raiseEvent(OnChoose, this); });
    show();
}

void TResultList::SetItems(const std::vector<std::string>& items) {
    setUpdatesEnabled(false);
    clear();
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& s : items)
        texts << QString::fromStdString(s);
    addItems(texts);
    if (!items.empty())
        setCurrentRow(0);
    setUpdatesEnabled(true);
}

void TResultList::writeItemIndex(int v) {
    if (v < 0 || v >= count())
        setCurrentRow(-1);
    else
        setCurrentRow(v);
}

std::string TResultList::readAccessibleDescription() const {
    return accessibleDescription().toStdString();
}
void TResultList::writeAccessibleDescription(std::string v) {
    setAccessibleDescription(QString::fromStdString(v));
}

void TResultList::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        WORD key = 0;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (currentRow() >= 0)
                raiseEvent(OnChoose, this);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Up)
            key = VK_UP;
        else if (event->key() == Qt::Key_PageUp)
            key = VK_PRIOR;
        if (key && OnKeyDown) {
            raiseEvent(OnKeyDown, this, key, TShiftState{0});
            if (key == 0) {
                event->accept();
                return;
            }
        }
    }
    QListWidget::keyPressEvent(event);
}

} // namespace vcl
