#pragma once

#include <QAbstractItemView>

namespace vcl {

// A one-column view whose rows all have one height, so that everything it does costs only
// the rows on screen: a list of 100,000 entries is laid out and painted at once. It scrolls
// by whole rows, as a list box does.
class TUniformListView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit TUniformListView(QWidget* parent);

    int rowHeight() const;
    void setRowHeight(int pixels);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rows() const;
    int firstRow() const;
    int visibleRows() const;

    int rowHeight_ = 0;
};

} // namespace vcl
