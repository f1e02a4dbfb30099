#include "ListView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vcl {

TUniformListView::TUniformListView(QWidget* parent) : QAbstractItemView(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerItem);
}

int TUniformListView::rowHeight() const {
    return rowHeight_ > 0 ? rowHeight_ : fontMetrics().height();
}

void TUniformListView::setRowHeight(int pixels) {
    rowHeight_ = pixels;
    updateGeometries();
    viewport()->update();
}

int TUniformListView::rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }
int TUniformListView::firstRow() const { return verticalScrollBar()->value(); }
int TUniformListView::visibleRows() const {
    return std::max(1, viewport()->height() / rowHeight());
}

QRect TUniformListView::visualRect(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    return QRect(0, (index.row() - firstRow()) * rowHeight(), viewport()->width(), rowHeight());
}

void TUniformListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid())
        return;
    int row = index.row();
    int first = firstRow();
    int shown = visibleRows();
    if (hint == PositionAtTop)
        first = row;
    else if (hint == PositionAtBottom)
        first = row - shown + 1;
    else if (hint == PositionAtCenter)
        first = row - shown / 2;
    else if (row < first)
        first = row;
    else if (row >= first + shown)
        first = row - shown + 1;
    verticalScrollBar()->setValue(first);
}

QModelIndex TUniformListView::indexAt(const QPoint& point) const {
    if (point.y() < 0 || !model())
        return {};
    int row = firstRow() + point.y() / rowHeight();
    return row < rows() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TUniformListView::reset() {
    QAbstractItemView::reset();
    verticalScrollBar()->setValue(0);
    updateGeometries();
    viewport()->update();
}

void TUniformListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    viewport()->update();
}

QModelIndex TUniformListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    int count = rows();
    if (count == 0)
        return {};
    // Without a current row the next one is the first: the focus, coming in, lands there.
    int row = currentIndex().isValid() ? currentIndex().row() : -1;
    int page = std::max(1, visibleRows() - 1);
    switch (action) {
    // In one column, left and right are the previous and the next row.
    case MoveUp:
    case MoveLeft:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveRight:
    case MoveNext:
        ++row;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MovePageUp:
        row -= page;
        break;
    case MovePageDown:
        row += page;
        break;
    default:
        break;
    }
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

int TUniformListView::verticalOffset() const { return firstRow() * rowHeight(); }

void TUniformListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    QModelIndex index = indexAt(rect.center());
    if (index.isValid())
        selectionModel()->select(index, flags);
}

QRegion TUniformListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    for (const QModelIndex& index : selection.indexes())
        region += visualRect(index);
    return region;
}

void TUniformListView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, rows() - visibleRows()));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
    QAbstractItemView::updateGeometries();
}

void TUniformListView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void TUniformListView::scrollContentsBy(int, int) { viewport()->update(); }

void TUniformListView::paintEvent(QPaintEvent*) {
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    int last = std::min(rows() - 1, firstRow() + visibleRows());
    QModelIndex current = currentIndex();
    for (int row = firstRow(); row <= last; ++row) {
        QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel() && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == current && hasFocus())
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, option, index);
    }
}

} // namespace vcl
