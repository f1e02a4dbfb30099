#include "Accessibility.h"

#include "Application.h"
#include "Form.h"
#include "ListBox.h"
#include "Panel.h"
#include "ToolBar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHash>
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
    QWindow* window() const override {
        return list_ ? list_->window()->windowHandle() : nullptr;
    }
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

// A list box as a list of its entries, one child per entry, with the selection readable and
// settable through the table interface, which is how an assistive client selects in a list.
class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListAccessible(TListBox* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~ListAccessible() override { forget(); }

    TListBox* list() const { return static_cast<TListBox*>(widget()); }
    int entries() const { return list()->Items->Count; }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    int childCount() const override { return entries(); }
    // Entries are made as they are asked for: a list of 100,000 costs nothing until a client
    // walks it.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= entries())
            return nullptr;
        if (auto it = ids_.constFind(index); it != ids_.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*it))
                return known;
        auto* entry = new ListEntry(list(), index);
        ids_.insert(index, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* entry = dynamic_cast<const ListEntry*>(child);
        return entry && entry->list() == list() && entry->isValid() ? entry->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QPoint at = list()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!list()->viewport()->rect().contains(at))
            return nullptr;
        QModelIndex index = list()->indexAt(at);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QModelIndex current = list()->currentIndex();
        return list()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override {
        int row = list()->ItemIndex;
        return row >= 0 ? QList<QAccessibleInterface*>{child(row)} : QList<QAccessibleInterface*>{};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return list()->ItemIndex >= 0 ? 1 : 0; }
    int columnCount() const override { return 1; }
    int rowCount() const override { return entries(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        int row = list()->ItemIndex;
        return row >= 0 ? QList<int>{row} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == list()->ItemIndex; }
    bool selectRow(int row) override {
        if (row < 0 || row >= entries() || !list()->isEnabled())
            return false;
        pick(list(), row);
        return true;
    }
    bool selectColumn(int) override { return false; }
    // One entry stays selected once one is picked, as with the mouse and the keys.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forget(); }

private:
    void forget() {
        for (QAccessible::Id id : std::as_const(ids_))
            QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

    mutable QHash<int, QAccessible::Id> ids_;
};

// A toolbar button, read as the gap it is when it is a separator. Its style is set after it
// is built, when a client may already have asked for it, so the role is looked up each time.
class ToolButtonAccessible : public QAccessibleWidget {
public:
    explicit ToolButtonAccessible(TToolButton* button)
        : QAccessibleWidget(button, QAccessible::PushButton) {}

    TToolButton* button() const { return static_cast<TToolButton*>(widget()); }
    bool separator() const { return button()->Style == tbsSeparator; }

    QAccessible::Role role() const override {
        return separator() ? QAccessible::Separator : QAccessible::PushButton;
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && !separator() && button()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        if (separator() || !button()->isEnabled())
            return {};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && !separator() && button()->isEnabled())
            button()->animateClick();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() || button()->shortcut().isEmpty())
            return {};
        return {button()->shortcut().toString(QKeySequence::NativeText)};
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String(TListBox::staticMetaObject.className()))
        return new ListAccessible(static_cast<TListBox*>(widget));
    if (className == QLatin1String(TForm::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String(TPanel::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    if (className == QLatin1String(TToolBar::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::ToolBar);
    if (className == QLatin1String(TToolButton::staticMetaObject.className()))
        return new ToolButtonAccessible(static_cast<TToolButton*>(widget));
    return nullptr;
}

void announceFocus(TListBox* list) {
    QModelIndex current = list->currentIndex();
    if (!QAccessible::isActive() || !current.isValid() || !list->hasFocus())
        return;
    QAccessibleEvent event(list, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

// The focus that comes with the list itself is told after the list's own focus event, so
// that the client ends up on the entry.
class FocusAnnouncer : public QObject {
public:
    explicit FocusAnnouncer(TListBox* list) : QObject(list), list_(list) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && QAccessible::isActive())
            QMetaObject::invokeMethod(
                this, [this] { announceFocus(list_); }, Qt::QueuedConnection);
        return false;
    }

private:
    TListBox* list_;
};

} // namespace

void installAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void announceListChanges(TListBox* list) {
    QItemSelectionModel* selection = list->selectionModel();
    QObject::connect(selection, &QItemSelectionModel::currentChanged, list,
                     [list] { announceFocus(list); });
    QObject::connect(selection, &QItemSelectionModel::selectionChanged, list,
                     [list](const QItemSelection& selected, const QItemSelection& deselected) {
                         if (!QAccessible::isActive())
                             return;
                         auto tell = [list](const QItemSelection& rows, QAccessible::Event type) {
                             if (rows.isEmpty())
                                 return;
                             QAccessibleEvent event(list, type);
                             event.setChild(rows.first().top());
                             QAccessible::updateAccessibility(&event);
                         };
                         tell(deselected, QAccessible::SelectionRemove);
                         tell(selected, QAccessible::SelectionAdd);
                     });
    list->installEventFilter(new FocusAnnouncer(list));
}

} // namespace vcl
