#include "Program.h"

#include <forms/FindBar.h>

#include <QAccessible>
#include <QApplication>

#include <gmock/gmock.h>

using testing_support::type;

namespace {

class FindBar : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\n");
        startShown();
        memo = Form1->Memo2;
        bar = Form1->findChild<TFindBar*>("FindBar");
        ASSERT_NE(bar, nullptr);
        memo->Text = "Ёлка, ЁЛКА и ёлка.\r\nелка\r\nпоёлка ёлкам ёлка";
        memo->setFocus();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    std::string selected() const {
        return std::string(
            memo->utf8Text().substr(std::size_t(memo->SelectionStart()),
                                    std::size_t(memo->SelectionEnd() - memo->SelectionStart())));
    }
    long at() const { return memo->SelectionStart(); }
    std::string status() const { return bar->StatusLabel->Caption; }

    vcl::TMemo* memo = nullptr;
    TFindBar* bar = nullptr;
    // What a screen reader reads of the find field besides its name.
    std::string heard() const {
        return QAccessible::queryAccessibleInterface(bar->FindEdit)
            ->text(QAccessible::Description)
            .toStdString();
    }
};

// Each command's key opens the bar as it should, from the document and from the bar itself,
// whose fields take none of them; Esc from any part of the bar closes it and gives the
// document the focus, and the document gets its room back.
TEST_F(FindBar, KeysOpenItAndEscClosesIt) {
    const QRect designed = memo->geometry();
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* focus;
        bool replaceShown, lineShown;
    };
    const Row rows[] = {
        {Qt::Key_F, Qt::ControlModifier, bar->FindEdit, false, false},
        {Qt::Key_H, Qt::ControlModifier, bar->FindEdit, true, false},
        {Qt::Key_G, Qt::ControlModifier, bar->LineEdit, false, true},
        {Qt::Key_F3, Qt::NoModifier, bar->FindEdit, false, false}, // nothing to find yet
    };
    for (const Row& r : rows) {
        for (QWidget* from : {static_cast<QWidget*>(memo), static_cast<QWidget*>(bar->FindEdit),
                              static_cast<QWidget*>(bar->LineEdit)}) {
            if (from != memo && !from->isVisible())
                continue;
            from->setFocus();
            key(r.key, r.modifiers);
            SCOPED_TRACE(QKeySequence(r.key | r.modifiers).toString().toStdString());
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), r.focus);
            EXPECT_EQ(bar->ReplaceEdit->isVisible(), r.replaceShown);
            EXPECT_EQ(bar->LineEdit->isVisible(), r.lineShown);
            EXPECT_EQ(bar->FindEdit->isVisible(), !r.lineShown);
            EXPECT_EQ(memo->geometry().bottom(), bar->geometry().top() - 1);
            EXPECT_EQ(bar->geometry().bottom(), Form1->Panel1->geometry().top() - 1);
        }
    }
    for (QWidget* inBar :
         {static_cast<QWidget*>(bar->FindEdit), static_cast<QWidget*>(bar->ReplaceEdit),
          static_cast<QWidget*>(bar->MatchCaseBox), static_cast<QWidget*>(bar->ReplaceAllButton),
          static_cast<QWidget*>(bar->LineEdit)}) {
        QTest::keyClick(memo, inBar == bar->LineEdit ? Qt::Key_G : Qt::Key_H, Qt::ControlModifier);
        inBar->setFocus();
        key(Qt::Key_Escape);
        EXPECT_FALSE(bar->isVisible()) << inBar->objectName().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), memo);
        EXPECT_EQ(memo->geometry(), designed);
    }
}

// Matching folds case for Cyrillic (Ё with ё), the search wraps round and says so, and
// "not found" is said in the bar, with no box; each outcome is the field's description,
// which a screen reader hears as it changes, and the field is named for what it does.
TEST_F(FindBar, FindsAsYouTypeAndGoesOnAndBack) {
    testing_support::ErrorBoxes shown; // from here on
    key(Qt::Key_F, Qt::ControlModifier);
    type(bar->FindEdit, "ёлКа");
    // Ёлка at 0, ЁЛКА at 10, ёлка at 22, and in поёлка, ёлкам, ёлка on the third line.
    EXPECT_EQ(at(), 0);
    EXPECT_EQ(selected(), "Ёлка");
    EXPECT_EQ(status(), "Совпадение 1 из 6");
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string found;
        const char* status;
    };
    const Step steps[] = {
        {Qt::Key_F3, Qt::NoModifier, "ЁЛКА", "Совпадение 2 из 6"},
        {Qt::Key_Return, Qt::NoModifier, "ёлка", "Совпадение 3 из 6"},
        {Qt::Key_Return, Qt::ShiftModifier, "ЁЛКА", "Совпадение 2 из 6"},
        {Qt::Key_F3, Qt::ShiftModifier, "Ёлка", "Совпадение 1 из 6"},
        {Qt::Key_F3, Qt::ShiftModifier, "ёлка", "Поиск продолжен с конца. Совпадение 6 из 6"},
        {Qt::Key_F3, Qt::NoModifier, "Ёлка", "Поиск продолжен с начала. Совпадение 1 из 6"},
    };
    for (const Step& s : steps) {
        key(s.key, s.modifiers);
        EXPECT_EQ(selected(), s.found) << s.status;
        EXPECT_EQ(status(), s.status);
        EXPECT_EQ(heard(), s.status);
    }
    EXPECT_EQ(QApplication::focusWidget(), bar->FindEdit);
    // Whole words leave поёлка and ёлкам out; matching case leaves the capitals out.
    QTest::mouseClick(bar->WholeWordBox, Qt::LeftButton);
    EXPECT_EQ(status(), "Совпадение 1 из 4");
    bar->MatchCaseBox->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(status(), "Не найдено"); // "ёлКа" as typed is nowhere
    EXPECT_EQ(heard(), "Не найдено");
    bar->FindEdit->setFocus();
    key(Qt::Key_End);
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    type(bar->FindEdit, "ка");
    EXPECT_EQ(selected(), "ёлка");
    EXPECT_EQ(at(), 22);
    EXPECT_EQ(status(), "Совпадение 1 из 2");
    EXPECT_TRUE(shown.texts.empty());

    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(bar->FindEdit);
    EXPECT_EQ(field->text(QAccessible::Name), "Найти");
    EXPECT_EQ(heard(), "Совпадение 1 из 2");
    // The caret put elsewhere in the document: what is typed next is looked for from there.
    memo->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 40UL);
    key(Qt::Key_Backspace);
    type(bar->FindEdit, "а");
    EXPECT_EQ(at(), 67);
    EXPECT_EQ(status(), "Совпадение 2 из 2");
}

// Replace takes the match that is selected and goes to the next; replace all says how many
// and is undone in one step; what is saved is the document as the bar left it.
TEST_F(FindBar, ReplacesOneOrAllAndOneUndoTakesAllBack) {
    const std::string original(memo->utf8Text());
    key(Qt::Key_H, Qt::ControlModifier);
    type(bar->FindEdit, "ёлка");
    QTest::mouseClick(bar->WholeWordBox, Qt::LeftButton);
    bar->ReplaceEdit->setFocus();
    type(bar->ReplaceEdit, "ель");
    key(Qt::Key_Return); // the first match was selected: it is replaced
    EXPECT_EQ(memo->utf8Text().substr(0, 7), "ель,");
    EXPECT_EQ(selected(), "ЁЛКА");
    QTest::mouseClick(bar->ReplaceButton, Qt::LeftButton);
    EXPECT_EQ(selected(), "ёлка");
    QTest::mouseClick(bar->ReplaceAllButton, Qt::LeftButton);
    EXPECT_EQ(status(), "Заменено: 2");
    EXPECT_EQ(std::string(memo->utf8Text()), "ель, ель и ель.\r\nелка\r\nпоёлка ёлкам ель");
    QTest::mouseClick(bar->ReplaceAllButton, Qt::LeftButton);
    EXPECT_EQ(status(), "Не найдено");

    folder.write("out.htm", "");
    auto answer = vcl::TFileDialog::answerSeam.replace(
        [this](const vcl::TFileDialog&) { return folder.file("out.htm"); });
    click(Form1->ToolButton2);
    EXPECT_EQ(folder.read("out.htm"),
              core::cp1251::encodeFromUtf8("ель, ель и ель.\r\nелка\r\nпоёлка ёлкам ель"));

    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier); // all of replace all
    EXPECT_EQ(std::string(memo->utf8Text()), "ель, ель и ёлка.\r\nелка\r\nпоёлка ёлкам ёлка");
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(std::string(memo->utf8Text()), original);
}

TEST_F(FindBar, GoesToALine) {
    std::string text;
    for (int i = 1; i <= 500; ++i)
        text += "строка " + std::to_string(i) + "\r\n";
    memo->Text = text;
    key(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(bar->LineEdit->Text.get(), "1");
    EXPECT_EQ(bar->LineCountLabel->Caption.get(), "из 501");
    for (const char* wrong : {"0", "502", "x", "12x"}) {
        bar->LineEdit->selectAll();
        type(bar->LineEdit, wrong);
        key(Qt::Key_Return);
        EXPECT_TRUE(bar->isVisible()) << wrong;
        EXPECT_EQ(bar->LineCountLabel->Caption.get(), "Номер строки: от 1 до 501");
        EXPECT_EQ(bar->LineEdit->AccessibleDescription.get(), "Номер строки: от 1 до 501");
    }
    bar->LineEdit->selectAll();
    type(bar->LineEdit, "321");
    key(Qt::Key_Return);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->CaretLine(), 321);
    const long first = memo->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    EXPECT_GT(320, first);
    EXPECT_LT(320, first + memo->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
}

// In a narrow window the bar's controls go on in further rows and all stay inside it.
TEST_F(FindBar, FitsANarrowWindow) {
    key(Qt::Key_H, Qt::ControlModifier);
    const int wide = bar->height();
    Form1->resize(480, Form1->height());
    QCoreApplication::processEvents();
    EXPECT_GT(bar->height(), wide);
    for (QWidget* w : bar->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        EXPECT_TRUE(bar->contentsRect().contains(w->geometry())) << w->objectName().toStdString();
    }
    EXPECT_EQ(memo->geometry().bottom(), bar->geometry().top() - 1);
}

} // namespace
