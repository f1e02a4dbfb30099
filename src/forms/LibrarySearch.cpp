#include "LibrarySearch.h"

#include "ReferenceEntries.h"
#include "Unit1.h"
#include "Unit6.h"

#include <core/Cp1251.h>
#include <vcl/Application.h>

TTagSearch* TagSearch = nullptr;
TCssSearch* CssSearch = nullptr;
TDhtmlSearch* DhtmlSearch = nullptr;

using core::search::Part;

namespace {

constexpr int kMargin = 8;

const char* captionOf(Part part) {
    switch (part) {
    case Part::Tags:
        return "Поиск по тегам";
    case Part::Css:
        return "Поиск по CSS";
    case Part::Dhtml:
        return "Поиск по DHTML";
    }
    return "";
}

// The DHTML categories as their buttons name them, in the order the part reads their lists.
const char* const kCategories[] = {"Свойства", "Фильтр", "События"};

reference::Kind kindOf(Part part, int list) {
    switch (part) {
    case Part::Tags:
        return reference::Kind::Tag;
    case Part::Css:
        return reference::Kind::Css;
    case Part::Dhtml:
        break;
    }
    return list == 0   ? reference::Kind::DhtmlProperty
           : list == 1 ? reference::Kind::DhtmlFilter
                       : reference::Kind::DhtmlEvent;
}

std::string utf8(std::string_view cp1251) { return core::cp1251::decodeToUtf8(cp1251); }

const std::string kHint = "Введите имя или слова из описания.";

} // namespace

TLibrarySearch::TLibrarySearch(const char* name, Part part) : vcl::TForm(name), part_(part) {
    Caption = captionOf(part);
    // Over the right of the editor pane, clear of the toolbar and of the tag pane below.
    Left = 600;
    Top = 160;
    ClientWidth = 420;
    ClientHeight = 340;

    Label1 = new vcl::TLabel(this, "Label1");
    Label1->Caption = "&Искать имя или слова:";
    Edit1 = new vcl::TSearchEdit(this, "Edit1");
    Edit1->ClearButton = true;
    Edit1->AccessibleName = "Искать имя или слова";
    Label1->FocusControl = Edit1;
    ListBox1 = new vcl::TResultList(this, "ListBox1");
    ListBox1->AccessibleName = "Найденное";
    Label2 = new vcl::TLabel(this, "Label2");
    Label2->AutoSize = false;
    Label2->Caption = kHint;
    ListBox1->AccessibleDescription = kHint;
    Edit1->TabOrder = 0;
    ListBox1->TabOrder = 1;
    Edit1->SetFocus();
    EscapeHides = true;

    OnShow = [this](vcl::TObject* s) { FormShow(s); };
    OnResize = [this](vcl::TObject* s) { FormResize(s); };
    Edit1->OnChange = [this](vcl::TObject* s) { Edit1Change(s); };
    Edit1->OnKeyDown = [this](vcl::TObject* s, vcl::WORD& key, vcl::TShiftState shift) {
        Edit1KeyDown(s, key, shift);
    };
    ListBox1->OnKeyDown = [this](vcl::TObject* s, vcl::WORD& key, vcl::TShiftState shift) {
        ListBox1KeyDown(s, key, shift);
    };
    ListBox1->OnChoose = [this](vcl::TObject* s) { ListBox1Choose(s); };
    FormResize(this);
}

TTagSearch::TTagSearch() : TLibrarySearch("TagSearch", Part::Tags) {}
TCssSearch::TCssSearch() : TLibrarySearch("CssSearch", Part::Css) {}
TDhtmlSearch::TDhtmlSearch() : TLibrarySearch("DhtmlSearch", Part::Dhtml) {}

// The field along the top, the status along the bottom, the results between.
void TLibrarySearch::FormResize(vcl::TObject*) {
    const int w = std::max(0, ClientWidth - 2 * kMargin);
    const int h = ClientHeight;
    Label1->SetBounds(kMargin, kMargin, w, 16);
    Edit1->SetBounds(kMargin, kMargin + 18, w, 23);
    Label2->SetBounds(kMargin, std::max(0, h - kMargin - 16), w, 16);
    const int top = kMargin + 18 + 23 + kMargin;
    ListBox1->SetBounds(kMargin, top, w, std::max(0, h - top - 2 * kMargin - 16));
}

// Read each time the window comes up: descriptions may have changed since, and nothing
// else of the library is kept from one look to the next either.
void TLibrarySearch::FormShow(vcl::TObject*) {
    reread();
    Edit1->SetFocus();
}

void TLibrarySearch::reread() {
    index_ = core::search::readPart(Form1->baseDirectory(), part_);
    unread_.clear();
    for (const std::string& path : index_.unreadLists())
        unread_ += " Не прочитан список " + path + ".";
    search();
}

void TLibrarySearch::Edit1Change(vcl::TObject*) { search(); }

void TLibrarySearch::search() {
    hits_ = index_.find(core::cp1251::encodeFromUtf8(Edit1->Text()));
    std::vector<std::string> rows;
    rows.reserve(hits_.size());
    std::size_t byName = 0;
    for (const core::search::Hit& h : hits_) {
        rows.push_back(describe(h));
        byName += core::search::isNameMatch(h.match);
    }
    ListBox1->SetItems(rows);
    std::string status;
    if (Edit1->Text().empty())
        status = kHint;
    else if (hits_.empty())
        status = "Ничего не найдено.";
    else
        status = "Найдено: " + std::to_string(hits_.size()) +
                 " (по имени: " + std::to_string(byName) + "). Открыть — Enter.";
    status += unread_;
    Label2->Caption = status;
    ListBox1->AccessibleDescription = status;
}

// A result as its list shows it: the description's first line, which names the entry, and for
// DHTML the category it is listed in.
std::string TLibrarySearch::describe(const core::search::Hit& hit) const {
    const core::search::Entry& e = index_.entry(hit.entry);
    std::string row = utf8(e.name);
    if (e.summary.starts_with(e.name))
        row = utf8(e.summary);
    else if (!e.summary.empty())
        row += " — " + utf8(e.summary);
    if (part_ == Part::Dhtml && e.list >= 0 && e.list < 3)
        row += std::string(" (") + kCategories[e.list] + ")";
    return row;
}

// Down and the page keys go on into the results; Enter chooses the first, or the one picked.
void TLibrarySearch::Edit1KeyDown(vcl::TObject*, vcl::WORD& Key, vcl::TShiftState Shift) {
    if (Shift != 0)
        return; // Shift with the arrows selects in the field, as ever
    if (Key == vcl::VK_RETURN) {
        if (ListBox1->Count > 0) {
            if (ListBox1->ItemIndex < 0)
                ListBox1->ItemIndex = 0;
            ListBox1Choose(ListBox1);
        }
        Key = 0;
    } else if (Key == vcl::VK_DOWN || Key == vcl::VK_NEXT) {
        if (ListBox1->Count > 0) {
            if (ListBox1->ItemIndex < 0)
                ListBox1->ItemIndex = 0;
            ListBox1->SetFocus();
        }
        Key = 0;
    }
}

// Up from the first result goes back to the field.
void TLibrarySearch::ListBox1KeyDown(vcl::TObject*, vcl::WORD& Key, vcl::TShiftState) {
    if ((Key == vcl::VK_UP || Key == vcl::VK_PRIOR) && ListBox1->ItemIndex <= 0) {
        Edit1->SetFocus();
        Key = 0;
    }
}

void TLibrarySearch::ListBox1Choose(vcl::TObject*) {
    const int i = ListBox1->ItemIndex;
    if (i < 0 || static_cast<std::size_t>(i) >= hits_.size())
        return;
    const core::search::Entry& e = index_.entry(hits_[static_cast<std::size_t>(i)].entry);
    if (!reference::showEntry(kindOf(part_, e.list), e.name)) {
        // Listed since the program started: its window shows its list as it was then.
        Label2->Caption = "«" + utf8(e.name) + "» появится в списке после перезапуска.";
        ListBox1->AccessibleDescription = Label2->Caption;
    }
}

namespace librarySearch {

namespace {

template <class T> void showWindow(T*& window) {
    if (!window)
        vcl::Application->CreateForm(window);
    if (window)
        window->Show();
}

} // namespace

void show(Part part) {
    switch (part) {
    case Part::Tags:
        showWindow(TagSearch);
        break;
    case Part::Css:
        showWindow(CssSearch);
        break;
    case Part::Dhtml:
        showWindow(DhtmlSearch);
        break;
    }
}

void wire() {
    if (Form1) {
        Form1->N2->OnClick = [](vcl::TObject*) { show(Part::Tags); };
        Form1->CSS1->OnClick = [](vcl::TObject*) { show(Part::Css); };
        Form1->Dhtml1->OnClick = [](vcl::TObject*) { show(Part::Dhtml); };
    }
    // Only after an add that succeeded: a failed one has thrown before this.
    if (Form6) {
        vcl::TNotifyEvent add = Form6->Button1->OnClick;
        Form6->Button1->OnClick = [add](vcl::TObject* sender) {
            if (add)
                add(sender);
            if (TagSearch && TagSearch->Visible)
                TagSearch->reread();
        };
    }
}

} // namespace librarySearch
