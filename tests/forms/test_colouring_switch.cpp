#include "Program.h"

#include <QAction>
#include <Qsci/qscilexerhtml.h>

namespace {

using Sci = QsciScintillaBase;

using testing_support::contextMenuOf;

class ColouringSwitch : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\n");
        startShown();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        memo = Form1->Memo2;
        memo->setFocus();
    }
    int styleAt(long at) {
        memo->viewport()->repaint();
        return int(memo->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(at)) & 0xFF);
    }
    void open(const std::string& name) {
        auto answer = vcl::TFileDialog::answerSeam.replace(
            [this, name](const vcl::TFileDialog&) { return folder.file(name); });
        click(Form1->ToolButton1);
    }
    vcl::TMemo* memo = nullptr;
};

// On from the start, for what is typed too; off and on again from the menu, and an earlier
// document brought back by Ctrl+Z is shown as the switch stands.
TEST_F(ColouringSwitch, IsOnFromTheStartAndTurnsOffAndOn) {
    testing_support::type(memo, "<b>жирно</b>");
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Tag);
    auto menu = contextMenuOf(memo);
    ASSERT_TRUE(menu.count("Подсветка синтаксиса"));
    EXPECT_TRUE(menu["Подсветка синтаксиса"]->isChecked());
    menu["Подсветка синтаксиса"]->trigger();
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Default);
    EXPECT_FALSE(contextMenuOf(memo)["Подсветка синтаксиса"]->isChecked());

    folder.write("page.htm", "<i>x</i>");
    open("page.htm");
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Default);
    contextMenuOf(memo)["Подсветка синтаксиса"]->trigger();
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Tag);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(std::string(memo->utf8Text()), "<b>жирно</b>");
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Tag);
}

// A document over the limit opens plain and the switch says why; turning it on colours that
// document, which keeps its text: it is saved byte for byte as it was opened.
TEST_F(ColouringSwitch, ADocumentOverTheLimitOpensPlainAndTheSwitchSaysSo) {
    memo->ColouringLimit = 2048;
    std::string page;
    while (page.size() < 3000)
        page += core::cp1251::encodeFromUtf8("<p class=\"абзац\">Текст</p>\r\n");
    folder.write("big.htm", page);
    open("big.htm");
    EXPECT_FALSE(memo->Coloured());
    auto menu = contextMenuOf(memo);
    ASSERT_TRUE(menu.count("Подсветка синтаксиса (документ больше 2 КБ)"));
    QAction* item = menu["Подсветка синтаксиса (документ больше 2 КБ)"];
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Default);
    item->trigger();
    EXPECT_EQ(styleAt(1), QsciLexerHTML::Tag);
    EXPECT_EQ(styleAt(3), QsciLexerHTML::Attribute);
    menu = contextMenuOf(memo);
    ASSERT_TRUE(menu.count("Подсветка синтаксиса"));
    EXPECT_TRUE(menu["Подсветка синтаксиса"]->isChecked());
    EXPECT_FALSE(memo->Modified);

    auto answer = vcl::TFileDialog::answerSeam.replace(
        [this](const vcl::TFileDialog&) { return folder.file("saved.htm"); });
    click(Form1->ToolButton2);
    EXPECT_EQ(folder.read("saved.htm"), page);
    // The next large document opens plain again.
    folder.write("big2.htm", page + "<br>");
    open("big2.htm");
    EXPECT_FALSE(memo->Coloured());
}

} // namespace
