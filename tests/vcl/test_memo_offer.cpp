/*
 * Drives a memo's word offer with synthetic key presses and checks what a user would meet: the
 * list, the current word's note, the text, the focus and the accessible description. The fixture's
 * OnTyped handler takes the letters before the caret, picks the vocabulary words that start with
 * them, and calls ShowOffer or CloseOffer. The helpers then read the result back from the memo's
 * child widgets, not from its internal state. Later tests cover the neighbouring parts: a note
 * under the caret, a key taken from the window, and the cutting of text around the caret.
 */
#include "Support.h"

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gmock/gmock.h>
#include <string>
#include <vcl/Memo.h>
#include <vector>

using testing::ElementsAre;
using testing_support::ErrorBoxes;

namespace {

// A memo in a window of its own that offers words as a handler tells it, with a note for
// each word.
class MemoOffer : public testing::Test {
protected:
    // The window is shown and made active before the tests send keys, because they check focus and
    // visibility. The second memo gives the focus somewhere else to go.
    MemoOffer() {
        window.resize(500, 300);
        memo = new vcl::TMemo(&window, "Memo1");
        memo->SetBounds(0, 0, 400, 200);
        next = new vcl::TMemo(&window, "Memo2");
        next->SetBounds(0, 200, 400, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        memo->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Offers the words that start with the last letters before the caret.
    void offerFrom(std::vector<std::string> vocabulary) {
        // The vocabulary is captured by value because the handler runs long after offerFrom has
        // returned.
        memo->OnTyped = [this, vocabulary](vcl::TObject*) {
            ++typedEvents;
            const auto at = memo->textAtCaret(64, 0);
            const std::string_view before = at.text.substr(0, at.caret);
            std::size_t from = before.size();
            // Walks back over ASCII letters: for "<tb" it stops at "<", so typed is "tb". The cast
            // is needed because isalpha is undefined for negative values, which bytes of UTF-8
            // letters can be where char is signed.
            while (from > 0 && std::isalpha(static_cast<unsigned char>(before[from - 1])))
                --from;
            const std::string typed(before.substr(from));
            std::vector<std::string> words;
            for (const std::string& w : vocabulary)
                if (!typed.empty() && w.starts_with(typed))
                    words.push_back(w);
            // With no letters before the caret no word is picked, so typing "<" alone ends here
            // and closes the offer.
            if (words.empty())
                memo->CloseOffer();
            else
                memo->ShowOffer(typed.size(), words, [this, words](std::size_t i) {
                    // Records each request, so a test can tell a note that was asked for again
                    // from one that was kept. The lambda holds its own copy of words, since the
                    // handler's vector is gone when a later key asks for a note.
                    notesAsked.push_back(words[i]);
                    return words[i] + " — note";
                });
        };
    }

    // Only a visible list counts, so a list that is kept but hidden after closing reads as no
    // offer.
    QListWidget* list() const {
        for (QListWidget* l : memo->findChildren<QListWidget*>(Qt::FindDirectChildrenOnly))
            if (l->isVisible())
                return l;
        return nullptr;
    }
    std::vector<std::string> offered() const {
        std::vector<std::string> out;
        if (QListWidget* l = list())
            for (int i = 0; i < l->count(); ++i)
                out.push_back(l->item(i)->text().toStdString());
        return out;
    }
    // An empty result means either no visible list or a list without a current entry.
    std::string current() const {
        QListWidget* l = list();
        return l && l->currentItem() ? l->currentItem()->text().toStdString() : "";
    }
    QLabel* tip(const char* name) const { return memo->findChild<QLabel*>(name); }
    std::string shownNote() const {
        QLabel* t = tip("OfferNote");
        return t && t->isVisible() ? t->text().toStdString() : "";
    }
    // Reads the description through the accessibility interface, the way a screen reader gets it.
    std::string description() const {
        return QAccessible::queryAccessibleInterface(memo)
            ->text(QAccessible::Description)
            .toStdString();
    }

    ErrorBoxes boxes;
    QWidget window;
    vcl::TMemo* memo;
    vcl::TMemo* next;
    // Counts every run of the handler, including those that find no word.
    int typedEvents = 0;
    std::vector<std::string> notesAsked;
};

TEST_F(MemoOffer, TypingNarrowsTheOfferAndEnterPutsInTheCurrentWord) {
    offerFrom({"table", "tbody", "td", "tfoot", "th"});
    QTest::keyClicks(memo, "<t");
    EXPECT_TRUE(memo->OfferShown());
    EXPECT_THAT(offered(), ElementsAre("table", "tbody", "td", "tfoot", "th"));
    EXPECT_EQ(current(), "table");
    EXPECT_EQ(shownNote(), "table — note");
    // The list never has the focus: the letters go on into the memo.
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_B);
    EXPECT_EQ(memo->Text.get(), "<tb");
    EXPECT_THAT(offered(), ElementsAre("tbody"));
    QTest::keyClick(memo, Qt::Key_Backspace);
    EXPECT_THAT(offered(), ElementsAre("table", "tbody", "td", "tfoot", "th"));
    QTest::keyClick(memo, Qt::Key_Down);
    QTest::keyClick(memo, Qt::Key_Down);
    // Two steps down from "table" reach "td", which also shows that the list widened by Backspace
    // started again at its first word.
    EXPECT_EQ(current(), "td");
    EXPECT_EQ(shownNote(), "td — note");
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->Text.get(), "<td");
    EXPECT_FALSE(memo->OfferShown());
    EXPECT_EQ(shownNote(), "");
    // A note is read once for each word made current while the offer stays.
    EXPECT_THAT(notesAsked, ElementsAre("table", "tbody", "td"));
    // The word went in as one step.
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    // Undo takes back only the completion; the "t" typed by hand stays.
    EXPECT_EQ(memo->Text.get(), "<t");
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(MemoOffer, TabPutsInTheWordOnlyWhileAnOfferIsShown) {
    offerFrom({"table"});
    QTest::keyClicks(memo, "<ta");
    ASSERT_TRUE(memo->OfferShown());
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->Text.get(), "<table");
    EXPECT_TRUE(memo->hasFocus());
    // With no offer, Tab moves the focus and inserts nothing.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->Text.get(), "<table");
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(MemoOffer, TheRestOfTheWordAfterTheCaretGoesWithTheChoice) {
    offerFrom({"table"});
    memo->Text = "<ble>";
    // The caret goes just after "<", so typing "ta" leaves "ble" behind it. Enter has to replace
    // both parts: replacing only the typed letters would give "<tableble>".
    memo->SendScintilla(QsciScintilla::SCI_GOTOPOS, 1UL);
    QTest::keyClicks(memo, "ta");
    ASSERT_TRUE(memo->OfferShown());
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->Text.get(), "<table>");
}

TEST_F(MemoOffer, EscAndTheFocusGoingAwayCloseIt) {
    offerFrom({"table"});
    QTest::keyClicks(memo, "<t");
    ASSERT_TRUE(memo->OfferShown());
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_FALSE(memo->OfferShown());
    EXPECT_EQ(shownNote(), "");
    EXPECT_EQ(memo->Text.get(), "<t");
    // Esc closes only the current offer; the next letter brings up a new one.
    QTest::keyClick(memo, Qt::Key_A);
    ASSERT_TRUE(memo->OfferShown());
    next->setFocus();
    // No events are processed in between, so the offer must close during the focus change itself.
    EXPECT_FALSE(memo->OfferShown());
    EXPECT_EQ(shownNote(), "");
    // Shift+Tab closes it and moves back.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_B);
    ASSERT_TRUE(memo->OfferShown());
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(memo->OfferShown());
    // The text is just the typed letters, so Shift+Tab did not put in "table" as Tab would.
    EXPECT_EQ(memo->Text.get(), "<tab");
}

TEST_F(MemoOffer, OnlyTypingAsksForAnOffer) {
    offerFrom({"table"});
    memo->Text = "<t";
    memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Backspace, Qt::Key_Home})
        QTest::keyClick(memo, key);
    // Neither setting Text nor these keys run the handler. Backspace is silent here because no
    // offer is up; in the first test it widens one that is already shown.
    EXPECT_EQ(typedEvents, 0);
    EXPECT_FALSE(memo->OfferShown());
    testing_support::type(memo, "ж");
    // The letter is two bytes in UTF-8 but counts as one typed event.
    EXPECT_EQ(typedEvents, 1);
}

TEST_F(MemoOffer, AScreenReaderHearsTheCurrentWordAndItsNote) {
    // This switch is global to the process, so the test turns it off again at the end.
    QAccessible::setActive(true);
    offerFrom({"table", "tbody"});
    memo->setAccessibleDescription(QStringLiteral("own"));
    QTest::keyClicks(memo, "<t");
    EXPECT_EQ(description(), "table — note");
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_EQ(description(), "tbody — note");
    // The list itself is a named list whose current entry carries its note.
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(list());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->role(), QAccessible::List);
    EXPECT_EQ(l->text(QAccessible::Name), QStringLiteral("Подсказки"));
    ASSERT_EQ(l->childCount(), 2);
    EXPECT_EQ(l->child(1)->text(QAccessible::Name), QStringLiteral("tbody"));
    EXPECT_EQ(l->child(1)->text(QAccessible::Description), QStringLiteral("tbody — note"));
    QTest::keyClick(memo, Qt::Key_Escape);
    // The offer only borrows the description: the memo's own text returns when it closes.
    EXPECT_EQ(description(), "own");
    QAccessible::setActive(false);
}

TEST_F(MemoOffer, ANoteUnderTheCaretGoesAtTheNextKey) {
    QAccessible::setActive(true);
    memo->Text = "<xyz>";
    memo->ShowCaretNote("Тега «xyz» нет в справочнике");
    QLabel* note = tip("Note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "Тега «xyz» нет в справочнике");
    EXPECT_FALSE(note->isActiveWindow());
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(description(), "Тега «xyz» нет в справочнике");
    QTest::keyClick(memo, Qt::Key_Right);
    // The label is read after the key press, so it must be hidden here, not deleted.
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(description(), "");
    QAccessible::setActive(false);
}

TEST_F(MemoOffer, ATakenKeyGoesToTheMemoOnlyWhenItWantsIt) {
    int shortcuts = 0, taken = 0;
    bool wanted = true;
    QAction help(&window);
    help.setShortcut(QKeySequence(Qt::Key_F1));
    help.setShortcutContext(Qt::WindowShortcut);
    window.addAction(&help);
    QObject::connect(&help, &QAction::triggered, [&] { ++shortcuts; });
    // The first callback decides at each press whether the memo wants the key, and the second acts
    // on it. Both capture by reference, so changing wanted takes effect without registering the
    // key again.
    memo->TakeKey(
        "F1", [&] { return wanted; }, [&] { ++taken; });
    QTest::keyClick(memo, Qt::Key_F1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(shortcuts, 0);
    wanted = false;
    QTest::keyClick(memo, Qt::Key_F1);
    // When the memo declines, the same press goes on to the window's shortcut.
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(shortcuts, 1);
    // Elsewhere in the window the key is the window's.
    wanted = true;
    next->setFocus();
    QTest::keyClick(next, Qt::Key_F1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(shortcuts, 2);
    EXPECT_EQ(memo->Text.get(), "");
}

TEST_F(MemoOffer, TheTextAtTheCaretIsCutAroundIt) {
    memo->Text = "ab жж cd";
    memo->SendScintilla(QsciScintilla::SCI_GOTOPOS, 7UL); // after "ab жж"
    auto at = memo->textAtCaret(3, 2);
    // Three bytes back is the middle of a letter: the stretch starts after it.
    EXPECT_EQ(std::string(at.text), "ж c");
    // The caret is a byte offset into the stretch: bytes 5 to 9 are cut out, so position 7 becomes
    // 2.
    EXPECT_EQ(at.caret, 2u);
    // Lengths beyond either end are cut to the text, here 7 bytes before the caret and 3 after.
    at = memo->textAtCaret(100, 100);
    EXPECT_EQ(std::string(at.text), "ab жж cd");
    EXPECT_EQ(at.caret, 7u);
    memo->Text = "";
    at = memo->textAtCaret(10, 10);
    EXPECT_EQ(at.text.size(), 0u);
    EXPECT_EQ(at.caret, 0u);
}

} // namespace
