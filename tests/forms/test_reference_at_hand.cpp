/*
 * Drives the editor pane with key presses over a small library of lists and descriptions, and
 * checks what typing offers and what F1 brings up. The fixture writes the library files before the
 * program's windows come up. The tests put text into the pane with page or typeIn, press keys, and
 * read the outcome back from the pane's child widgets or from the reference windows. page sets
 * text without typing it, so a test that needs an offer types at least the last letters. Most
 * tests end by checking that no message box came up.
 */
#include "ReferenceWindows.h"

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::cp;

namespace {

// The editor pane over a small library: what typing offers there and what F1 looks up.
class ReferenceAtHand : public testing_support::ReferenceWindows {
protected:
    // abbr, td, th and "Таблица" are in the tag list but get no description file, and tests below
    // depend on that gap. Lists written without cp are plain ASCII.
    void SetUp() override {
        ReferenceWindows::SetUp();
        // The last tag was added by the user, after the empty entry the add-tag window leaves.
        folder.write("Теги.txt", cp("a\r\nabbr\r\ntable\r\ntd\r\nth\r\nТаблица\r\n\r\ntabset\r\n"));
        folder.write("Data/a.txt", cp("a — ссылка\r\n\r\nНазначение\r\n  Ссылка."));
        // The definition runs over two lines and ends at the blank line. The offer's note has to
        // join those two lines with one space and leave out "Назначение".
        folder.write("Data/table.txt",
                     cp("table — таблица\r\n    из строк и ячеек\r\n\r\nНазначение\r\n  Сетка."));
        folder.write("Data/tabset.txt", cp("tabset — свой тег"));
        // "color" and "column-count" share "col" and part at the fourth letter, so "col" offers
        // both and "colu" only the second.
        folder.write("CSS.txt", "color\r\ncolumn-count\r\nmargin\r\nfilter\r\n");
        folder.write("Data-CSS/color.txt", cp("color — цвет текста"));
        folder.write("Data-CSS/filter.txt", cp("filter — фильтр"));
        folder.write("Data-CSS/column-count.txt", cp("column-count — число колонок"));
        folder.write("Sv.txt", "id\r\ninnerHTML\r\n");
        // Both names end in "Alpha", but only the long one has a description. A lookup that cut
        // the name at its last dot would pick the wrong entry.
        folder.write("Filter.txt", "Alpha\r\nDXImageTransform.Microsoft.Alpha\r\n");
        folder.write("Event.txt", "onclick\r\noncopy\r\nonload\r\n");
        folder.write("Dhtml/onclick.txt", cp("onclick — щелчок по элементу"));
        folder.write("Dhtml/innerHTML.txt", cp("innerHTML — разметка внутри"));
        folder.write("Dhtml/DXImageTransform.Microsoft.Alpha.txt", cp("Alpha — прозрачность"));
        startShown();
        pane()->setFocus();
    }

    static vcl::TMemo* pane() { return Form1->Memo2; }

    // The page, with "|" where the caret goes.
    static void page(const std::string& marked) {
        // The text must hold a "|". Without one, find gives npos, npos + 1 wraps to 0, and the
        // whole text would be set twice over. The offset counts bytes, as SCI_GOTOPOS does: for
        // "<tab|le>" it is 4.
        const std::size_t caret = marked.find('|');
        pane()->Text = marked.substr(0, caret) + marked.substr(caret + 1);
        pane()->SendScintilla(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(caret));
        pane()->setFocus();
    }
    static void typeIn(const std::string& utf8) {
        testing_support::type(pane(), QString::fromStdString(utf8));
    }

    // Looks the list up afresh at each call and passes over hidden ones, so a closed offer gives
    // null even if its widget still exists. The pane keeps ownership.
    static QListWidget* offer() {
        for (QListWidget* l : pane()->findChildren<QListWidget*>(Qt::FindDirectChildrenOnly))
            if (l->isVisible())
                return l;
        return nullptr;
    }
    // An empty result also stands for no offer at all; tests that must tell the two apart ask
    // offer() for null.
    static std::vector<std::string> offered() {
        std::vector<std::string> out;
        if (QListWidget* l = offer())
            for (int i = 0; i < l->count(); ++i)
                out.push_back(l->item(i)->text().toStdString());
        return out;
    }
    // The label is found by its object name: "OfferNote" goes with the offer, "Note" is the
    // message under the caret. A label that is absent, hidden or empty gives "" in each case.
    static std::string shown(const char* tip) {
        QLabel* label = pane()->findChild<QLabel*>(tip);
        return label && label->isVisible() ? label->text().toStdString() : "";
    }

    // Chooses an item of the pane's context menu, opened from the keyboard.
    static void chooseInContextMenu(const QString& caption) {
        testing_support::withContextMenu(pane(), [&](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->text() == caption) {
                    // Return triggers the active item, so the item is made active first. If no
                    // caption matches, no key is sent and the pane's state stays as it was.
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
        });
    }
};

TEST_F(ReferenceAtHand, TagsAreOfferedFromTheTagListWithTheirDefinitions) {
    typeIn("<ta");
    // The user's own tag counts; the empty entry does not.
    EXPECT_THAT(offered(), ElementsAre("table", "tabset"));
    EXPECT_EQ(shown("OfferNote"), "table — таблица из строк и ячеек");
    EXPECT_TRUE(pane()->hasFocus());
    QTest::keyClick(pane(), Qt::Key_Down);
    EXPECT_EQ(shown("OfferNote"), "tabset — свой тег");
    // Back up to "table", so that Return takes the first entry: "<ta" becomes "<table" with no
    // line break, and the ">" typed next closes the tag.
    QTest::keyClick(pane(), Qt::Key_Up);
    QTest::keyClick(pane(), Qt::Key_Return);
    typeIn(">");
    EXPECT_EQ(offer(), nullptr);
    EXPECT_EQ(text(pane()), "<table>");
    // Letters of any case, Cyrillic too; a tag without a description has no note.
    typeIn("<тА");
    EXPECT_THAT(offered(), ElementsAre("Таблица"));
    EXPECT_EQ(shown("OfferNote"), "");
    // The entry replaces what was typed, in its own spelling: "<тА" becomes "<Таблица", not
    // "<тАблица".
    QTest::keyClick(pane(), Qt::Key_Tab);
    EXPECT_EQ(text(pane()), cp("<table><Таблица"));
    EXPECT_THAT(boxes.texts, IsEmpty());
}

// The key after the typing shows who gets it. Tab and Return take the first entry while an offer
// is up, Down and Escape leave the text alone, and with no offer Return breaks the line as usual.
TEST_F(ReferenceAtHand, EachPlaceOffersItsOwnList) {
    struct Row {
        std::string typed;
        std::vector<std::string> offered;
        Qt::Key key; // then pressed
        std::string text;
    };
    // Offers come sorted, not in file order: the file has td and th before tabset, yet "</t" gives
    // table, tabset, td, th.
    const Row rows[] = {
        {"<div style=\"col", {"color", "column-count"}, Qt::Key_Tab, "<div style=\"color"},
        {"<style>p { ma", {"margin"}, Qt::Key_Return, "<style>p { margin"},
        {"<p class=x onc", {"onclick", "oncopy"}, Qt::Key_Down, "<p class=x onc"},
        {"</t", {"table", "tabset", "td", "th"}, Qt::Key_Escape, "</t"},
        // Nothing in comments, values or text.
        {"<!-- <ta", {}, Qt::Key_Return, "<!-- <ta\r\n"},
        {"<a title=\"<ta", {}, Qt::Key_Return, "<a title=\"<ta\r\n"},
        {"&ta", {}, Qt::Key_Return, "&ta\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        page("|");
        typeIn(row.typed);
        EXPECT_EQ(offered(), row.offered);
        QTest::keyClick(pane(), row.key);
        EXPECT_EQ(pane()->Text.get(), row.text);
        // The row that presses Down leaves its offer open; it is closed here so that the next row
        // starts without one.
        pane()->CloseOffer();
    }
    QTest::keyClick(pane(), Qt::Key_Down);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(ReferenceAtHand, TheEventsListIsReadWhenAnOfferOfEventsBegins) {
    typeIn("<p onl");
    EXPECT_THAT(offered(), ElementsAre("onload"));
    // Both "onload" and the new name begin with "onlo", so if the file were read again at the next
    // letter, two entries would show instead of one.
    folder.write("Event.txt", "onclick\r\nonlostpointercapture\r\nonload\r\n");
    // While the offer stays, the list read at its start serves it.
    typeIn("o");
    EXPECT_THAT(offered(), ElementsAre("onload"));
    QTest::keyClick(pane(), Qt::Key_Escape);
    page("<p |");
    typeIn("onl");
    EXPECT_THAT(offered(), ElementsAre("onload", "onlostpointercapture"));
    // The DHTML window's own list is read only at its buttons.
    EXPECT_EQ(Form3->ListBox1->Items->Count, 0);
    // With the list gone, typing just offers nothing; a message box here would interrupt the user
    // in the middle of a word.
    remove("Event.txt");
    QTest::keyClick(pane(), Qt::Key_Escape);
    page("<p |");
    typeIn("onl");
    EXPECT_EQ(offer(), nullptr);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(ReferenceAtHand, TheOffersCanBeSwitchedOffInTheContextMenu) {
    chooseInContextMenu(QStringLiteral("Подсказки при вводе"));
    typeIn("<ta");
    EXPECT_EQ(offer(), nullptr);
    EXPECT_EQ(text(pane()), "<ta");
    chooseInContextMenu(QStringLiteral("Подсказки при вводе"));
    // The whole name before the caret is matched, including letters typed while offers were off:
    // "ta" and then "b" look for "tab".
    typeIn("b");
    EXPECT_THAT(offered(), ElementsAre("table", "tabset"));
}

TEST_F(ReferenceAtHand, AScreenReaderHearsTheOfferedTagAndItsDefinition) {
    QAccessible::setActive(true);
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(pane());
    // Taken before any typing, because an open offer puts its definition in place of this
    // description.
    const std::string own = document->text(QAccessible::Description).toStdString();
    typeIn("<ta");
    EXPECT_EQ(document->text(QAccessible::Name), QStringLiteral("Документ"));
    EXPECT_EQ(document->text(QAccessible::Description).toStdString(),
              "table — таблица из строк и ячеек");
    QTest::keyClick(pane(), Qt::Key_Down);
    EXPECT_EQ(document->text(QAccessible::Description).toStdString(), "tabset — свой тег");
    // Closed, the offer gives the pane back its own description.
    QTest::keyClick(pane(), Qt::Key_Escape);
    EXPECT_EQ(document->text(QAccessible::Description).toStdString(), own);
    QAccessible::setActive(false);
}

TEST_F(ReferenceAtHand, F1ShowsTheDescriptionOfTheNameAtTheCaret) {
    struct Row {
        std::string page;
        vcl::TForm* form;
        vcl::TListBox* list;
        std::vector<std::string> entries; // the list shown, for the DHTML window
        std::string selected;
        vcl::TMemo* description;
        std::string text;
    };
    // The caret need not be on the name that is looked up: in "hr|ef" the tag "a" is shown, and on
    // the value "re|d" the property "color". Case does not matter either, as "innerhtml" finds
    // "innerHTML".
    const Row rows[] = {
        {"<tab|le>",
         Form1,
         Form1->ListBox1,
         {},
         "table",
         Form1->Memo1,
         "table — таблица\r\n    из строк и ячеек\r\n\r\nНазначение\r\n  Сетка."},
        {"<a hr|ef=\"x\">",
         Form1,
         Form1->ListBox1,
         {},
         "a",
         Form1->Memo1,
         "a — ссылка\r\n\r\nНазначение\r\n  Ссылка."},
        {"<div style=\"colo|r: red\">",
         Form2,
         Form2->ListBox1,
         {},
         "color",
         Form2->Memo1,
         "color — цвет текста"},
        {"<style>p { color: re|d }</style>",
         Form2,
         Form2->ListBox1,
         {},
         "color",
         Form2->Memo1,
         "color — цвет текста"},
        {"<p onc|lick=\"f()\">",
         Form3,
         Form3->ListBox1,
         {"onclick", "oncopy", "onload"},
         "onclick",
         Form3->Memo1,
         "onclick — щелчок по элементу"},
        {"<script>x.inner|html = 1</script>",
         Form3,
         Form3->ListBox1,
         {"id", "innerHTML"},
         "innerHTML",
         Form3->Memo1,
         "innerHTML — разметка внутри"},
        {"<p style=\"filter: progid:DXImageTransform.Microsoft.Al|pha()\">",
         Form3,
         Form3->ListBox1,
         {"Alpha", "DXImageTransform.Microsoft.Alpha"},
         "DXImageTransform.Microsoft.Alpha",
         Form3->Memo1,
         "Alpha — прозрачность"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        // Hidden before each row, since several rows share a window and one left open by an
        // earlier row would pass the visibility check without F1 doing anything.
        Form2->hide();
        Form3->hide();
        QApplication::setActiveWindow(Form1);
        page(row.page);
        QTest::keyClick(pane(), Qt::Key_F1);
        EXPECT_TRUE(row.form->isVisible());
        // Stops the test when nothing is selected, because -1 must not be used as an index on the
        // next line.
        ASSERT_GE(row.list->ItemIndex, 0);
        EXPECT_EQ(row.list->Items->Strings[row.list->ItemIndex], row.selected);
        if (!row.entries.empty()) {
            EXPECT_EQ(entries(row.list), row.entries);
        }
        EXPECT_EQ(text(row.description), cp(row.text));
        // The help stays where it was, and the page as it was.
        EXPECT_FALSE(Form1->ToolButton4->isDown());
        EXPECT_FALSE(Form4->isVisible());
        EXPECT_EQ(shown("Note"), "");
    }
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(ReferenceAtHand, F1InAnOfferShowsTheChosenName) {
    typeIn("<ta");
    QTest::keyClick(pane(), Qt::Key_Down);
    // The chosen entry is looked up, not the typed letters: "ta" itself is in no list.
    QTest::keyClick(pane(), Qt::Key_F1);
    EXPECT_EQ(Form1->ListBox1->Items->Strings[Form1->ListBox1->ItemIndex], "tabset");
    EXPECT_EQ(text(Form1->Memo1), cp("tabset — свой тег"));
    // The offer stays for the choice, and the page is as it was.
    EXPECT_TRUE(pane()->OfferShown());
    EXPECT_EQ(text(pane()), "<ta");
    EXPECT_EQ(shown("Note"), "");
    QTest::keyClick(pane(), Qt::Key_Escape);
    page("<p style=\"col|\">");
    // The offer needs a typed letter, as page only places the caret. "colu" rules out "color",
    // which leaves the entry at index 1 of the CSS list.
    typeIn("u");
    ASSERT_THAT(offered(), ElementsAre("column-count"));
    QTest::keyClick(pane(), Qt::Key_F1);
    EXPECT_TRUE(Form2->isVisible());
    EXPECT_EQ(Form2->ListBox1->ItemIndex, 1);
    EXPECT_EQ(text(Form2->Memo1), cp("column-count — число колонок"));
    EXPECT_FALSE(Form1->ToolButton4->isDown());
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(ReferenceAtHand, ANameTheLibraryLacksIsToldUnderTheCaret) {
    struct Row {
        std::string page;
        std::string note;
    };
    // Each kind of place has its own wording. In "colour|" the caret stands just after the last
    // letter and still counts as being on the name.
    const Row rows[] = {
        {"<xy|z>", "Тега «xyz» нет в справочнике тегов"},
        {"<p style=\"colour|: red\">", "Свойства «colour» нет в справочнике CSS"},
        {"<script>my|Var = 1</script>", "«myVar» нет в справочнике DHTML"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.page);
        page(row.page);
        QTest::keyClick(pane(), Qt::Key_F1);
        EXPECT_EQ(shown("Note"), row.note);
        EXPECT_FALSE(Form1->ToolButton4->isDown());
        EXPECT_TRUE(pane()->hasFocus());
        // The next key takes it away and does what it always does.
        QTest::keyClick(pane(), Qt::Key_End);
        EXPECT_EQ(shown("Note"), "");
    }
    // A failed lookup selects nothing and opens no window, so the note is its only trace.
    EXPECT_EQ(Form1->ListBox1->ItemIndex, -1);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(ReferenceAtHand, ElsewhereF1ShowsTheHelp) {
    page("<p>Это та|блица</p>");
    QTest::keyClick(pane(), Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form4->isVisible(); }));
    // Hidden again so that the second wait below can only be met by the second F1.
    Form4->hide();
    QApplication::setActiveWindow(Form1);
    // Outside the document the key is the help's, whatever the document holds.
    page("<tab|le>");
    Form1->ListBox1->setFocus();
    QTest::keyClick(Form1->ListBox1, Qt::Key_F1);
    EXPECT_TRUE(QTest::qWaitFor([] { return Form4->isVisible(); }));
    // Still -1: the caret stands in "table", but with the focus in the tag list that name was not
    // looked up.
    EXPECT_EQ(Form1->ListBox1->ItemIndex, -1);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(ReferenceAtHand, AMissingDescriptionIsReportedAsAPickReportsItButNeverInAnOffer) {
    typeIn("<ab");
    EXPECT_THAT(offered(), ElementsAre("abbr"));
    EXPECT_EQ(shown("OfferNote"), "");
    EXPECT_THAT(boxes.texts, IsEmpty());
    // Return completes "<ab" to "<abbr" and closes the offer, so F1 now looks up the name in the
    // page. The entry is selected, at index 1, even though its description cannot be opened.
    QTest::keyClick(pane(), Qt::Key_Return);
    QTest::keyClick(pane(), Qt::Key_F1);
    EXPECT_THAT(boxes.texts, ElementsAre(cannotOpen("\\Data\\abbr.txt")));
    EXPECT_EQ(Form1->ListBox1->ItemIndex, 1);
}

} // namespace
