#include "ListBox.h"

#include "Application.h"

#include <core/Cp1251.h>
#include <core/Exceptions.h>
#include <core/FileOps.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vcl {

namespace {

void announceFocus(TListBox* list) {
    QModelIndex current = list->currentIndex();
    if (!QAccessible::isActive() || !current.isValid() || !list->hasFocus())
        return;
    QAccessibleEvent event(list, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
}

} // namespace

int TListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_);
}

QVariant TListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() ||
        static_cast<std::size_t>(index.row()) >= shown_)
        return {};
    // An entry is drawn on one line and cut at the list's edge, so no more of it than could
    // ever show is decoded: a 100 MB entry costs what a screenful does.
    std::string_view entry = lines_[static_cast<std::size_t>(index.row())];
    std::u16string text = core::cp1251::decode(entry.substr(0, kShownCharacters));
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void TListModel::replace(core::LineList lines, std::size_t shown) {
    beginResetModel();
    lines_ = std::move(lines);
    shown_ = std::min(shown, lines_.size());
    endResetModel();
}

TListItems::TListItems(TListBox* list) : list_(list) {}

void TListItems::LoadFromFile(std::string_view path) {
    // A list longer than a list can hold fails whatever follows, so no more is read.
    core::LineList lines =
        core::LineList::parse(core::fs::readWholeFile(path, core::LineList::kMaxBytes + 1));
    std::size_t total = lines.size();
    // One reset of the model: the view repaints once, with nothing selected.
    list_->listModel()->replace(std::move(lines), list_->entryLimit());
    if (total > list_->entryLimit())
        throw core::unableToInsertLine();
}

void TListItems::Clear() { list_->listModel()->replace(core::LineList(), 0); }

int TListItems::readCount() const { return static_cast<int>(list_->listModel()->size()); }

std::string TListItems::Access::operator[](int index) const {
    const TListModel* model = items_->list_->listModel();
    if (index < 0 || static_cast<std::size_t>(index) >= model->size())
        throw core::listIndexOutOfBounds(index);
    return std::string(model->entry(static_cast<std::size_t>(index)));
}

TListBox::TListBox(QWidget* parent, const char* name)
    : TUniformListView(containerOf(parent)), TControl(this),
      items_(std::make_unique<TListItems>(this)), Items(items_.get()),
      model_(new TListModel(this)) {
    setObjectName(QString::fromLatin1(name));
    setModel(model_);
    announceChanges();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    show();
}

TListBox::~TListBox() = default;

// Tells an assistive client about the focus and the selection; costs nothing while no
// client is listening.
void TListBox::announceChanges() {
    QItemSelectionModel* selection = selectionModel();
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { announceFocus(this); });
    connect(selection, &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                if (!QAccessible::isActive())
                    return;
                auto tell = [this](const QItemSelection& rows, QAccessible::Event type) {
                    if (rows.isEmpty())
                        return;
                    QAccessibleEvent event(this, type);
                    event.setChild(rows.first().top());
                    QAccessible::updateAccessibility(&event);
                };
                tell(deselected, QAccessible::SelectionRemove);
                tell(selected, QAccessible::SelectionAdd);
            });
}

// The focus that comes with the list itself is told after the list's own focus event, so
// that the client ends up on the entry.
void TListBox::focusInEvent(QFocusEvent* event) {
    TUniformListView::focusInEvent(event);
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(
            this, [this] { announceFocus(this); }, Qt::QueuedConnection);
}

int TListBox::readItemIndex() const {
    QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::writeItemIndex(int index) {
    if (index < 0 || index >= model_->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    QModelIndex i = model_->index(index);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void TListBox::click() { raiseEvent(OnClick, this); }

void TListBox::mousePressEvent(QMouseEvent* event) {
    TUniformListView::mousePressEvent(event);
    dragging_ = false;
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        dragging_ = true;
        reported_ = readItemIndex();
        click();
    }
}

// Dragging with the button held moves the selection; the entry it ends on is reported when
// the button is let go, so the pane never describes an entry other than the selected one.
void TListBox::mouseReleaseEvent(QMouseEvent* event) {
    TUniformListView::mouseReleaseEvent(event);
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    if (readItemIndex() != reported_)
        click();
}

// One entry stays selected: only the left button picks, and Ctrl does not take the pick
// away, since a pick that left nothing selected would report no entry.
QItemSelectionModel::SelectionFlags TListBox::selectionCommand(const QModelIndex& index,
                                                               const QEvent* event) const {
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (event &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton)
        return QItemSelectionModel::NoUpdate;
    if (event && event->type() == QEvent::MouseButtonRelease)
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect;
}

// Qt's own search is replaced by the list box's rules (see keyPressEvent).
void TListBox::keyboardSearch(const QString&) {}

void TListBox::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        int before = readItemIndex();
        if (before < 0 && model_->size() > 0) {
            // With nothing selected, the keys start from the first entry: the arrows and
            // Home select it, End and the page keys move on from it.
            QModelIndex first = model_->index(0);
            if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
                event->key() == Qt::Key_Home) {
                writeItemIndex(0);
                click();
                return;
            }
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
        TUniformListView::keyPressEvent(event);
        if (QModelIndex current = currentIndex(); current.isValid())
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        if (readItemIndex() != before)
            click();
        return;
    }
    case Qt::Key_Backspace:
        search(true, {});
        event->accept();
        return;
    default:
        break;
    }
    QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        search(false, text);
        event->accept();
        return;
    }
    TUniformListView::keyPressEvent(event);
}

void TListBox::search(bool backspace, const QString& typed) {
    const core::SteadyTime now = core::steadyNow();
    const bool fresh =
        !lastKey_ ||
        std::chrono::duration_cast<std::chrono::milliseconds>(now - *lastKey_).count() >
            QApplication::keyboardInputInterval();
    lastKey_ = now;
    if (fresh)
        typed_.clear();
    if (model_->size() == 0) {
        // An empty list still reports the key, with no entry selected.
        if (backspace)
            click();
        return;
    }
    std::size_t start = readItemIndex() < 0 ? 0 : static_cast<std::size_t>(readItemIndex());
    if (backspace) {
        if (!typed_.empty())
            typed_.pop_back();
        if (typed_.empty())
            start = 0;
    } else {
        std::string bytes = core::cp1251::encodeFromUtf8(typed.toStdString());
        // A fresh single letter moves on past the current entry; a longer prefix may keep it.
        if (typed_.empty() && readItemIndex() >= 0)
            start = (start + 1) % model_->size();
        typed_ += bytes;
    }
    auto matches = [this](std::string_view entry) {
        if (entry.size() < typed_.size())
            return false;
        for (std::size_t i = 0; i < typed_.size(); ++i)
            if (core::cp1251::toUpper(static_cast<unsigned char>(entry[i])) !=
                core::cp1251::toUpper(static_cast<unsigned char>(typed_[i])))
                return false;
        return true;
    };
    for (std::size_t n = 0; n < model_->size(); ++n) {
        std::size_t row = (start + n) % model_->size();
        if (matches(model_->entry(row))) {
            writeItemIndex(static_cast<int>(row));
            click();
            return;
        }
    }
}

} // namespace vcl
