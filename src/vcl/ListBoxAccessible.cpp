#include "ListBoxAccessible.h"

#include "Application.h"
#include "ListBox.h"

#include <QPointer>

namespace vcl {

namespace {

// Runs the list's selection handler as a pick by the user would. It runs on the next turn of
// the event loop, so that an error box it shows does not hold up the assistive client's call.
void pick(TListBox* list, int row) {
    list->ItemIndex = row;
    QMetaObject::invokeMethod(
        list, [list] { raiseEvent(list->OnClick, list); }, Qt::QueuedConnection);
}

// One entry of a list box. It holds only its row, so it stays right however the list is
// refilled: its text and state are read from the list when asked.
class ListEntry : public QAccessibleInterface,
                  public QAccessibleTableCellInterface,
                  public QAccessibleActionInterface {
public:
    ListEntry(TListBox* list, int row) : list_(list), row_(row) {}

    TListBox* list() const { return list_; }
    int row() const { return row_; }

    bool isValid() const override { return list_ && row_ < list_->Items->Count; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        TListModel* model = list_->listModel();
        return model->data(model->index(row_), Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        QRect r = list_->visualRect(list_->listModel()->index(row_));
        return QRect(list_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        s.focused = list_->hasFocus() && list_->currentIndex().row() == row_;
        s.disabled = !list_->isEnabled();
        QRect r = list_->visualRect(list_->listModel()->index(row_));
        s.offscreen = !list_->viewport()->rect().intersects(r);
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && list_->ItemIndex == row_; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Pressing an entry picks it, as a click does; taking the focus also moves the list's
    // focus there, which in a list box selects the entry too.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& name) override {
        if (!isValid() || !list_->isEnabled())
            return;
        if (name == setFocusAction())
            list_->setFocus(Qt::OtherFocusReason);
        else if (name != pressAction())
            return;
        pick(list_, row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TListBox> list_;
    int row_;
};

} // namespace

ListBoxAccessible::ListBoxAccessible(TListBox* list) : QAccessibleWidget(list, QAccessible::List) {}
ListBoxAccessible::~ListBoxAccessible() { forget(); }

TListBox* ListBoxAccessible::list() const { return static_cast<TListBox*>(widget()); }
int ListBoxAccessible::entries() const { return list()->Items->Count; }

void* ListBoxAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface* ListBoxAccessible::child(int index) const {
    if (index < 0 || index >= entries())
        return nullptr;
    if (auto it = ids_.constFind(index); it != ids_.constEnd())
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it))
            return known;
    auto* entry = new ListEntry(list(), index);
    ids_.insert(index, QAccessible::registerAccessibleInterface(entry));
    return entry;
}

int ListBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    auto* entry = dynamic_cast<const ListEntry*>(child);
    return entry && entry->list() == list() && entry->isValid() ? entry->row() : -1;
}

QAccessibleInterface* ListBoxAccessible::childAt(int x, int y) const {
    QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
    if (!list()->viewport()->rect().contains(at))
        return nullptr;
    QModelIndex index = list()->indexAt(at);
    return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* ListBoxAccessible::focusChild() const {
    QModelIndex current = list()->currentIndex();
    return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
}

QList<QAccessibleInterface*> ListBoxAccessible::selectedCells() const {
    int row = list()->ItemIndex;
    return row >= 0 ? QList<QAccessibleInterface*>{child(row)} : QList<QAccessibleInterface*>{};
}

int ListBoxAccessible::selectedRowCount() const { return list()->ItemIndex >= 0 ? 1 : 0; }

QList<int> ListBoxAccessible::selectedRows() const {
    int row = list()->ItemIndex;
    return row >= 0 ? QList<int>{row} : QList<int>{};
}

bool ListBoxAccessible::isRowSelected(int row) const {
    return row >= 0 && row == list()->ItemIndex;
}

bool ListBoxAccessible::selectRow(int row) {
    if (row < 0 || row >= entries() || !list()->isEnabled())
        return false;
    pick(list(), row);
    return true;
}

void ListBoxAccessible::forget() {
    for (QAccessible::Id id : std::as_const(ids_))
        QAccessible::deleteAccessibleInterface(id);
    ids_.clear();
}

} // namespace vcl
