/*
 * Shows a library entry by driving the windows' own controls: the name is looked up in a list box,
 * selected there, and the form's click handler is run as if the user had picked it. The window is
 * brought up only after the pick succeeds, so a name that is not found raises no window.
 */
#include "ReferenceEntries.h"

#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

#include <core/Cp1251.h>

#include <string>

namespace reference {

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The casts keep Cyrillic bytes, which are above 0x7F, from turning negative where char is
    // signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (core::cp1251::toLower(static_cast<unsigned char>(a[i])) !=
            core::cp1251::toLower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An exact match wins even after a match by letters alone: for "b" in a list of "B", "b", folded
// becomes 0, but the loop goes on and returns 1. Without the second entry the result is 0; with no
// match it is -1.
int indexOf(vcl::TListBox* list, std::string_view name) {
    const int count = list->Items->Count;
    int folded = -1;
    for (int i = 0; i < count; ++i) {
        const std::string entry = list->Items->Strings[i];
        if (entry == name)
            return i;
        if (folded < 0 && sameLetters(entry, name))
            folded = i;
    }
    return folded;
}

// Selects the entry and runs the list's own pick handler.
bool pick(vcl::TListBox* list, std::string_view name, void (*handler)(vcl::TObject*)) {
    const int index = indexOf(list, name);
    if (index < 0)
        return false;
    // Set before the handler runs, since the handler takes the entry to show from ItemIndex.
    list->ItemIndex = index;
    handler(list);
    return true;
}

} // namespace

bool showEntry(Kind kind, std::string_view name) {
    switch (kind) {
    case Kind::Tag:
        if (!Form1 ||
            !pick(Form1->ListBox1, name, [](vcl::TObject* s) { Form1->ListBox1Click(s); }))
            return false;
        Form1->Show();
        return true;
    case Kind::Css:
        if (!Form2 ||
            !pick(Form2->ListBox1, name, [](vcl::TObject* s) { Form2->ListBox1Click(s); }))
            return false;
        Form2->Show();
        return true;
    case Kind::DhtmlProperty:
    case Kind::DhtmlFilter:
    case Kind::DhtmlEvent: {
        if (!Form3)
            return false;
        // The category's list is read afresh, as its button does.
        if (kind == Kind::DhtmlProperty)
            Form3->Button1Click(Form3->Button1);
        else if (kind == Kind::DhtmlFilter)
            Form3->Button2Click(Form3->Button2);
        else
            Form3->Button3Click(Form3->Button3);
        if (!pick(Form3->ListBox1, name, [](vcl::TObject* s) { Form3->ListBox1Click(s); }))
            return false;
        Form3->Show();
        return true;
    }
    }
    return false;
}

} // namespace reference
