/*
 * Checks that reference::showEntry does what a pick in a reference list does: it opens the window
 * for the kind of entry, selects the entry and puts its description in the pane. The list files
 * and description files are written before start(), so the expected indexes and texts follow from
 * them.
 */
#include "ReferenceWindows.h"

#include <forms/ReferenceEntries.h>

#include <gmock/gmock.h>

namespace {

using reference::Kind;
using testing_support::cp;

class ReferenceEntries : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        folder.write("Теги.txt", cp("A\r\nТаблица\r\ntable\r\n"));
        folder.write("Data/table.txt", "the table");
        folder.write("Data/Таблица.txt", cp("Таблица"));
        // color gets no file under Data-CSS, which the missing-description test relies on.
        folder.write("CSS.txt", "color\r\nalign-items\r\n");
        folder.write("Data-CSS/align-items.txt", "cross axis");
        folder.write("Sv.txt", "innerText\r\n");
        folder.write("Filter.txt", "Alpha\r\n");
        folder.write("Event.txt", "onclick\r\nonload\r\n");
        folder.write("Dhtml/onload.txt", "loaded");
        start();
    }
};

TEST_F(ReferenceEntries, AnEntryIsShownAsAPickInItsListShowsIt) {
    struct Row {
        Kind kind;
        std::string name;
        vcl::TForm* form;
        vcl::TListBox* list;
        vcl::TMemo* pane;
        int index;
        std::string description;
    };
    // The tag list reads A, Таблица, table, so "table" is index 2, while "таблица" has no exact
    // match and falls back to index 1.
    const Row rows[] = {
        {Kind::Tag, "table", Form1, Form1->ListBox1, Form1->Memo1, 2, "the table"},
        // Letter case counts only where no entry matches exactly.
        {Kind::Tag, cp("таблица"), Form1, Form1->ListBox1, Form1->Memo1, 1, cp("Таблица")},
        {Kind::Css, "ALIGN-items", Form2, Form2->ListBox1, Form2->Memo1, 1, "cross axis"},
        {Kind::DhtmlEvent, "onload", Form3, Form3->ListBox1, Form3->Memo1, 1, "loaded"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(reference::showEntry(row.kind, row.name));
        EXPECT_TRUE(row.form->isVisible());
        EXPECT_EQ(row.list->ItemIndex, row.index);
        EXPECT_EQ(text(row.pane), row.description);
    }
    EXPECT_EQ(Form3->ListBox1->Items->Count, 2); // the events' list, as its button shows it
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ReferenceEntries, ANameTheListLacksChangesNothing) {
    EXPECT_FALSE(reference::showEntry(Kind::Tag, "fieldset"));
    // The tag list is filled, so -1 means that nothing was selected, not that there was nothing to
    // select.
    EXPECT_EQ(Form1->ListBox1->ItemIndex, -1);
    EXPECT_FALSE(reference::showEntry(Kind::Css, "colour"));
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(ReferenceEntries, AMissingDescriptionIsReportedAsAPickReportsIt) {
    EXPECT_ANY_THROW(reference::showEntry(Kind::Css, "color"));
    // The selection stays although the call throws: the entry is already picked when its
    // description turns out to be missing.
    EXPECT_EQ(Form2->ListBox1->ItemIndex, 0);
}

} // namespace
