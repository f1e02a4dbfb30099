#pragma once

#include <core/LibraryIndex.h>
#include <vcl/Form.h>
#include <vcl/Label.h>
#include <vcl/ResultList.h>
#include <vcl/SearchEdit.h>

#include <string>
#include <vector>

// A search of one part of the reference library, in a window of its own: the entries whose
// name or description holds the words typed, names first, found as the user types; choosing
// one shows it in its own window, as a pick in its list does. The part is read into an index
// each time the window comes up, and again after the add-tag window has written to it.
class TLibrarySearch : public vcl::TForm {
    Q_OBJECT
public:
    TLibrarySearch(const char* name, core::search::Part part);

    vcl::TLabel* Label1 = nullptr;
    vcl::TSearchEdit* Edit1 = nullptr;
    vcl::TResultList* ListBox1 = nullptr;
    vcl::TLabel* Label2 = nullptr;

    void FormShow(vcl::TObject* Sender);
    void FormResize(vcl::TObject* Sender);
    void Edit1Change(vcl::TObject* Sender);
    void Edit1KeyDown(vcl::TObject* Sender, vcl::WORD& Key, vcl::TShiftState Shift);
    void ListBox1KeyDown(vcl::TObject* Sender, vcl::WORD& Key, vcl::TShiftState Shift);
    void ListBox1Choose(vcl::TObject* Sender);

    core::search::Part part() const { return part_; }
    // Reads the part again and searches it for what the field holds.
    void reread();

private:
    void search();
    std::string describe(const core::search::Hit& hit) const;

    core::search::Part part_;
    core::search::LibraryIndex index_;
    std::vector<core::search::Hit> hits_;
    std::string unread_; // what the status says of lists that could not be read
};

class TTagSearch : public TLibrarySearch {
public:
    TTagSearch();
};
class TCssSearch : public TLibrarySearch {
public:
    TCssSearch();
};
class TDhtmlSearch : public TLibrarySearch {
public:
    TDhtmlSearch();
};

// Created at their first use, and gone with the other windows.
extern TTagSearch* TagSearch;
extern TCssSearch* CssSearch;
extern TDhtmlSearch* DhtmlSearch;

namespace librarySearch {

// Shows the search of a part, creating its window at the first use.
void show(core::search::Part part);

// Puts the searches behind the editor window's menu items "Тегов", "CSS" and "Dhtml", and
// keeps the tag search up to date with the add-tag window's writes. Once the windows exist.
void wire();

} // namespace librarySearch
