#pragma once

#include "Controls.h"

#include <core/Clock.h>
#include <core/LineList.h>

#include "ListView.h"
#include <QAbstractListModel>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

class TListBox;

// The entries of a list box as one model over the bytes of the file they came from, so that
// 100,000 entries cost one buffer and fill at once.
class TListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The view asks for an index of every row when it lays the list out; the checks of the
    // base class cost more than the rest of that layout.
    QModelIndex index(int row, int column = 0,
                      const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid() || column != 0 || row < 0 || static_cast<std::size_t>(row) >= shown_)
            return {};
        return createIndex(row, 0);
    }
    QVariant data(const QModelIndex& index, int role) const override;

    void replace(core::LineList lines, std::size_t shown);
    // The most characters of an entry that are drawn: more than the widest screen holds.
    static constexpr std::size_t kShownCharacters = 4096;
    std::size_t size() const { return shown_; }
    std::string_view entry(std::size_t i) const { return lines_[i]; }

private:
    core::LineList lines_;
    std::size_t shown_ = 0;
};

class TListItems {
public:
    explicit TListItems(TListBox* list);
    TListItems(const TListItems&) = delete;
    TListItems& operator=(const TListItems&) = delete;

    // Replaces all entries with the lines of the file; no entry is selected afterwards.
    // The list is untouched when the file cannot be opened; when the list refuses an entry
    // ("Unable to insert a line") the entries before it stay.
    void LoadFromFile(std::string_view path);
    void Clear();

    ReadOnlyProperty<TListItems, int> Count{this, &TListItems::readCount};

    // Strings[i]: the entry's Windows-1251 bytes; "List index out of bounds (%d)" outside.
    class Access {
    public:
        explicit Access(const TListItems* items) : items_(items) {}
        std::string operator[](int index) const;

    private:
        const TListItems* items_;
    };
    const Access Strings{this};

private:
    int readCount() const;

    TListBox* list_;
};

// A single-selection, unsorted list. OnClick is the selection event: mouse picks, the arrow,
// Home, End and page keys, and the keyboard search (typed letters select the entry that
// begins with them; Backspace after a pause selects the first entry, and in an empty list
// raises the event with no entry selected).
class TListBox : public TUniformListView, public TControl {
    Q_OBJECT
public:
    TListBox(QWidget* parent, const char* name);
    ~TListBox() override;

private:
    std::unique_ptr<TListItems> items_;

public:
    TListItems* const Items;
    Property<TListBox, int> ItemIndex{this, &TListBox::readItemIndex, &TListBox::writeItemIndex};
    TNotifyEvent OnClick;

    // How many entries the list takes before it refuses one. Tests shrink it.
    std::size_t entryLimit() const { return entryLimit_; }
    void setEntryLimit(std::size_t entries) { entryLimit_ = entries; }
    static constexpr std::size_t kDefaultEntryLimit = 0x7FFFFFFF;

    TListModel* listModel() const { return model_; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    int readItemIndex() const;
    void writeItemIndex(int index);
    void click();
    void search(bool backspace, const QString& typed);
    void announceChanges();

    TListModel* model_;
    std::size_t entryLimit_ = kDefaultEntryLimit;
    std::string typed_;     // the keyboard search so far, Windows-1251
    bool dragging_ = false; // the left button went down on an entry and is still held
    int reported_ = -1;     // the entry that press reported
    std::optional<core::SteadyTime> lastKey_;
};

} // namespace vcl
