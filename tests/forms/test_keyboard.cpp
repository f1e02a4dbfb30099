#include "ReferenceWindows.h"

#include <QMenu>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing_support::cp;

namespace {

// The program driven from the keyboard alone.
class Keyboard : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        folder.write("Sv.txt", "id\r\n");
        folder.write("Filter.txt", "Alpha\r\n");
        QDir().mkpath(QString::fromStdString(folder.file("Data")));
        start();
        Form1->Show();
        QApplication::setActiveWindow(Form1);
    }
    // A toolbar key presses its button, which acts as it comes up again a moment later.
    template <class Done>
    static void shortcut(Qt::Key k, Qt::KeyboardModifiers modifiers, Done done) {
        key(k, modifiers);
        EXPECT_TRUE(QTest::qWaitFor(done));
    }
};

TEST_F(Keyboard, F10ThenDownOpensTheFirstMenuAndItsLettersChoose) {
    ASSERT_EQ(focus(), Form1->Memo1);
    key(Qt::Key_F10);
    EXPECT_EQ(focus(), Form1->MainMenu1);
    EXPECT_EQ(Form1->MainMenu1->activeAction(), Form1->N1);
    key(Qt::Key_Down);
    EXPECT_EQ(QApplication::activePopupWidget(), Form1->N1->submenu());
    // Escape closes the menu, a second one leaves the bar for the control that had the focus.
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(focus(), Form1->Memo1);

    // The letter the menu gave "Об.Мод.IE", I, chooses it in the submenu (and it does nothing
    // there); C and D open the searches of the library.
    for (Qt::Key letter : {Qt::Key_I}) {
        key(Qt::Key_F10);
        key(Qt::Key_Down);
        key(letter);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(focus(), Form1->Memo1);
    }
    // Right, then Enter, chooses an item on the bar itself.
    key(Qt::Key_F10);
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    EXPECT_TRUE(Form6->isVisible());
    EXPECT_EQ(Form1->Memo1->Text.get(), "\r\n");
    EXPECT_FALSE(Form2->isVisible());
}

TEST_F(Keyboard, CtrlORunsTheOpenDialogCtrlSTheSaveDialogAndF1ShowsTheHelp) {
    folder.write("page.htm", "<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>");
    answers = {folder.file("page.htm"), folder.file("saved.htm")};
    Form1->Memo2->setFocus();
    shortcut(Qt::Key_O, Qt::ControlModifier, [this] { return offered.size() == 1; });
    EXPECT_EQ(Form1->Memo2->Text.get(), "<p>Привет</p>");
    Form1->ListBox1->setFocus(); // from any control of the window
    shortcut(Qt::Key_S, Qt::ControlModifier, [this] { return offered.size() == 2; });
    EXPECT_EQ(folder.read("saved.htm"), "<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>");
    EXPECT_THAT(offered, ElementsAre(Pair("OpenDialog1", ""), Pair("SaveDialog1", "")));
    Form1->Memo1->setFocus();
    shortcut(Qt::Key_F1, {}, [] { return Form4->isVisible(); });
    EXPECT_EQ(Form1->Memo1->Text.get(), "\r\n");

    // The keys belong to the editor window: in another window they do nothing.
    QApplication::setActiveWindow(Form4);
    Form4->Memo1->setFocus();
    key(Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(testing_support::buttonsUp(Form1)); // and so no press is on its way
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(Keyboard, TheEditorPaneKeepsItsOwnKeys) {
    Form1->Memo2->setFocus();
    testing_support::type(Form1->Memo2, "abc");
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Form1->Memo2->selectedText(), "abc");
    key(Qt::Key_X, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Form1->Memo2->Text.get(), "abcabc");
    EXPECT_THAT(offered, IsEmpty());
}

TEST_F(Keyboard, TheAddTagWindowIsFilledAndAddsWithoutAMouse) {
    show(Form6);
    QApplication::setActiveWindow(Form6);
    ASSERT_EQ(focus(), Form6->Edit1);
    // The first keystroke replaces the designed text.
    testing_support::type(Form6->Edit1, "marquee");
    EXPECT_EQ(Form6->Edit1->Text.get(), "marquee");
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), Form6->Memo1);
    key(Qt::Key_A, Qt::ControlModifier);
    testing_support::type(Form6->Memo1, "Бегущая строка");
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), Form6->Button1);
    key(Qt::Key_Tab);
    ASSERT_EQ(focus(), Form6->Edit2);
    testing_support::type(Form6->Edit2, "<marquee>");
    key(Qt::Key_Return); // not in an edit
    EXPECT_EQ(folder.read("Теги.txt"), "a\r\n");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focus(), Form6->Button1);
    key(Qt::Key_Return);
    EXPECT_EQ(folder.read("Теги.txt"), "a\r\n\r\nmarquee\r\n");
    EXPECT_EQ(folder.read("Тег.txt"), "<a>\r\n\r\n<marquee>\r\n");
    EXPECT_EQ(folder.read("Data/marquee.txt"), cp("Бегущая строка"));
    key(Qt::Key_Space);
    EXPECT_EQ(folder.read("Теги.txt"), "a\r\n\r\nmarquee\r\n\r\nmarquee\r\n");
    EXPECT_THAT(boxes.texts, IsEmpty());
}

TEST_F(Keyboard, TheDhtmlButtonsArePressedWithEnterAndSpace) {
    show(Form3);
    QApplication::setActiveWindow(Form3);
    ASSERT_EQ(focus(), Form3->Button1);
    key(Qt::Key_Space);
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("id"));
    key(Qt::Key_Tab);
    key(Qt::Key_Return);
    EXPECT_THAT(entries(Form3->ListBox1), ElementsAre("Alpha"));
}

} // namespace

namespace {

// How many pixels of a widget's picture within a rectangle are of the colour.
int pixelsOf(QWidget* widget, const QRect& area, const QColor& colour) {
    const QImage picture = widget->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    int n = 0;
    for (int y = int(area.top() * scale); y <= int(area.bottom() * scale); ++y)
        for (int x = int(area.left() * scale); x <= int(area.right() * scale); ++x)
            n += picture.pixelColor(x, y) == colour;
    return n;
}

} // namespace

// The bar shows which item the keyboard is on, after F10 as after a lone Alt, and follows it.
TEST_F(Keyboard, F10AndAltHighlightTheActiveItemOfTheBar) {
    auto* bar = Form1->MainMenu1;
    const QColor highlight = bar->palette().color(QPalette::Highlight);
    const QRect first = bar->actionGeometry(Form1->N1);
    const QRect second = bar->actionGeometry(Form1->N3);
    EXPECT_EQ(pixelsOf(bar, first, highlight), 0);
    key(Qt::Key_F10);
    ASSERT_EQ(bar->activeAction(), Form1->N1);
    EXPECT_GT(pixelsOf(bar, first, highlight), first.width() * first.height() / 2);
    key(Qt::Key_Right);
    EXPECT_EQ(bar->activeAction(), Form1->N3);
    EXPECT_EQ(pixelsOf(bar, first, highlight), 0);
    EXPECT_GT(pixelsOf(bar, second, highlight), second.width() * second.height() / 2);
    key(Qt::Key_Escape);
    EXPECT_EQ(bar->activeAction(), nullptr);
    EXPECT_EQ(pixelsOf(bar, second, highlight), 0);

    // A lone Alt, pressed and let go, as the keyboard sends it.
    QTest::keyPress(focus(), Qt::Key_Alt);
    QTest::keyRelease(focus(), Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(bar->activeAction(), Form1->N1);
    EXPECT_GT(pixelsOf(bar, first, highlight), first.width() * first.height() / 2);
    key(Qt::Key_Escape);
}

// Alt with a letter that names no menu types nothing into the document, Latin or Cyrillic;
// a key of the document's own still works.
TEST_F(Keyboard, AltWithALetterThatNamesNoMenuTypesNothing) {
    Form1->Memo2->setFocus();
    const std::pair<Qt::Key, QString> keys[] = {{Qt::Key_C, QStringLiteral("c")},
                                                {Qt::Key(0x0418), QStringLiteral("и")},
                                                {Qt::Key_X, QStringLiteral("x")}};
    for (const auto& [code, text] : keys)
        QTest::sendKeyEvent(QTest::Click, Form1->Memo2, code, text, Qt::AltModifier);
    EXPECT_EQ(Form1->Memo2->Text.get(), "");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    testing_support::type(Form1->Memo2, "ab");
    key(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier); // a rectangular selection
    EXPECT_EQ(Form1->Memo2->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE), 1);
    EXPECT_EQ(Form1->Memo2->Text.get(), "ab");
    EXPECT_THAT(boxes.texts, IsEmpty());
}
