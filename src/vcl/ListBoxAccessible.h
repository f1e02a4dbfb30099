#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace vcl {

class TListBox;

// A list box as a screen reader sees it: a list of its entries, one child per entry, with
// the selection readable and settable through the table interface, which is how an assistive
// client selects in a list. Entries are made as they are asked for: a list of 100,000 costs
// nothing until a client walks it.
class ListBoxAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListBoxAccessible(TListBox* list);
    ~ListBoxAccessible() override;

    TListBox* list() const;
    int entries() const;

    void* interface_cast(QAccessible::InterfaceType t) override;

    int childCount() const override { return entries(); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return selectedRowCount(); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override { return 1; }
    int rowCount() const override { return entries(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    // One entry stays selected once one is picked, as with the mouse and the keys.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override { forget(); }

private:
    void forget();

    mutable QHash<int, QAccessible::Id> ids_;
};

} // namespace vcl
