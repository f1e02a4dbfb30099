#include "Support.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gmock/gmock.h>
#include <vcl/Memo.h>

using testing_support::ErrorBoxes;
using testing_support::Folder;

namespace {

class Memo : public testing::Test {
protected:
    Memo() {
        window.resize(400, 300);
        memo = new vcl::TMemo(&window, "Memo1");
        memo->SetBounds(0, 0, 300, 200);
        other = new vcl::TMemo(&window, "Memo2");
        other->SetBounds(0, 200, 300, 100);
    }

    Folder folder;
    QWidget window;
    vcl::TMemo* memo;
    vcl::TMemo* other;
};

struct LoadCase {
    const char* name;
    std::string bytes;
    std::string text; // UTF-8, as the pane shows it
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class MemoLoad : public Memo, public testing::WithParamInterface<LoadCase> {};

TEST_P(MemoLoad, TextIsTheFilesWithCrLfBreaks) {
    folder.write("in.txt", GetParam().bytes);
    memo->Lines->LoadFromFile(folder.file("in.txt"));
    EXPECT_EQ(memo->Text.get(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoLoad,
    testing::Values(LoadCase{"empty", "", ""}, LoadCase{"crlf", "a\r\nb", "a\r\nb"},
                    LoadCase{"lone_lf", "a\nb\n", "a\r\nb\r\n"},
                    LoadCase{"lone_cr", "a\rb", "a\r\nb"},
                    LoadCase{"lf_cr", "a\n\rb", "a\r\n\r\nb"},
                    LoadCase{"nul_cuts", std::string("ab\0cd", 5), "ab"},
                    LoadCase{"cyrillic", "\xcf\xf0\xe8\xe2\xe5\xf2 \xb8", "Привет ё"},
                    LoadCase{"unassigned_byte", "\x98", "\xc2\x98"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Memo, EveryByteButTheBreaksSurvivesLoadAndSave) {
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            all += static_cast<char>(b);
    all += "\r\nend";
    folder.write("all.txt", all);
    memo->Lines->LoadFromFile(folder.file("all.txt"));
    memo->Lines->SaveToFile(folder.file("out.txt"));
    EXPECT_EQ(folder.read("out.txt"), all);
}

TEST_F(Memo, SaveWritesTypedTextAsWindows1251WithNothingAdded) {
    other->setFocus();
    memo->setFocus();
    testing_support::type(memo, "Тег");
    QTest::keyClick(memo, Qt::Key_Return);
    testing_support::type(memo, "b中");
    memo->Lines->SaveToFile(folder.file("typed"));
    // Enter starts a CR LF line; a character the code page lacks is kept as a reference.
    EXPECT_EQ(folder.read("typed"), "\xd2\xe5\xe3\r\nb&#20013;");
    EXPECT_EQ(memo->Text.get(), "Тег\r\nb中");
}

TEST_F(Memo, WhatUndoTookAwayComesBack) {
    window.show();
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    QTest::keyClicks(memo, "abc");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "def");
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text.get(), "");
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->Text.get(), "abc\r\ndef");
}

TEST_F(Memo, EmptyMemoSavesAnEmptyFile) {
    folder.write("old.htm", "old");
    memo->Lines->SaveToFile(folder.file("old.htm"));
    EXPECT_EQ(folder.read("old.htm"), "");
}

TEST_F(Memo, AnEqualTextIsLeftUntouched) {
    folder.write("same.txt", "a\nb");
    memo->Lines->Text = "a\r\nb";
    memo->setCursorPosition(1, 1);
    QSignalSpy changed(memo, &QsciScintilla::textChanged);
    memo->Lines->LoadFromFile(folder.file("same.txt"));
    EXPECT_EQ(changed.count(), 0);
    int line = 0, index = 0;
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 1);
}

TEST_F(Memo, MissingFileFailsAndLeavesTheText) {
    memo->Lines->Text = "keep";
    std::string path = folder.path() + "\\nothing.txt";
    try {
        memo->Lines->LoadFromFile(path);
        FAIL() << "no failure";
    } catch (const core::EFOpenError& e) {
        EXPECT_EQ(e.message(), "Cannot open file " + path);
    }
    EXPECT_EQ(memo->Text.get(), "keep");
}

TEST_F(Memo, TextBeyondCapacityFailsAndLeavesTheText) {
    folder.write("big.txt", "abcd\n");
    memo->Lines->Text = "keep";
    memo->setCapacity(5); // "abcd" CR LF is six characters
    EXPECT_THROW(
        {
            try {
                memo->Lines->LoadFromFile(folder.file("big.txt"));
            } catch (const core::EInvalidOperation& e) {
                EXPECT_EQ(e.message(), "Text exceeds memo capacity");
                throw;
            }
        },
        core::EInvalidOperation);
    EXPECT_EQ(memo->Text.get(), "keep");
    memo->setCapacity(6);
    memo->Lines->LoadFromFile(folder.file("big.txt"));
    EXPECT_EQ(memo->Text.get(), "abcd\r\n");
}

TEST_F(Memo, AFileFarLargerThanTheCapacityLoadsWhenItsTextEndsEarly) {
    // The text ends at the first NUL, so only what comes before it has to fit.
    folder.write("long.txt", std::string("ab\r\0", 4) + std::string(100000, 'x'));
    folder.write("plain.txt", std::string(100000, 'x'));
    memo->setCapacity(8);
    memo->Lines->LoadFromFile(folder.file("long.txt"));
    EXPECT_EQ(memo->Text.get(), "ab\r\n");
    EXPECT_THROW(memo->Lines->LoadFromFile(folder.file("plain.txt")), core::EInvalidOperation);
    EXPECT_EQ(memo->Text.get(), "ab\r\n");
}

TEST_F(Memo, SaveToAMissingFolderFailsWithThePath) {
    std::string path = folder.path() + "\\no\\x.htm";
    try {
        memo->Lines->SaveToFile(path);
        FAIL() << "no failure";
    } catch (const core::EFCreateError& e) {
        EXPECT_EQ(e.message(), "Cannot create file " + path);
    }
}

TEST_F(Memo, TabMovesTheFocusAndInsertsNothing) {
    window.show();
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_EQ(memo->Text.get(), "");
    EXPECT_TRUE(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(memo->hasFocus());
}

TEST_F(Memo, IsAPlainTextField) {
    EXPECT_EQ(memo->lexer(), nullptr);
    EXPECT_TRUE(memo->isUtf8());
    EXPECT_EQ(memo->eolMode(), QsciScintilla::EolWindows);
    EXPECT_FALSE(memo->autoIndent());
    EXPECT_EQ(memo->folding(), QsciScintilla::NoFoldStyle);
    for (int margin = 0; margin < 5; ++margin)
        EXPECT_EQ(memo->marginWidth(margin), 0) << margin;
    EXPECT_EQ(memo->objectName(), "Memo1");
}

TEST_F(Memo, WrapsOnlyWithoutAHorizontalScrollBar) {
    memo->ScrollBars = vcl::ssNone;
    memo->WordWrap = true;
    EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapWord);
    // Hidden, it has not wrapped yet; on screen it has.
    EXPECT_EQ(static_cast<QsciScintilla*>(memo)->wrapMode(), QsciScintilla::WrapNone);
    window.show();
    EXPECT_EQ(static_cast<QsciScintilla*>(memo)->wrapMode(), QsciScintilla::WrapWord);
    memo->ScrollBars = vcl::ssBoth;
    memo->WordWrap = true;
    EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapNone);
    memo->ScrollBars = vcl::ssNone;
    EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapWord);
    memo->WordWrap = false;
    EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapNone);
}

TEST_F(Memo, SelectionShowsOnlyWithTheFocus) {
    window.show();
    QApplication::setActiveWindow(&window);
    memo->Lines->Text = "abc";
    memo->SelectAll();
    other->setFocus();
    QImage unfocused = memo->grab().toImage();
    memo->setFocus();
    QImage focused = memo->grab().toImage();
    memo->selectAll(false);
    other->setFocus();
    QImage unselected = memo->grab().toImage();
    EXPECT_NE(focused, unfocused);
    EXPECT_EQ(unfocused, unselected);
}

} // namespace

TEST(MemoFont, TextIsDrawnInTheWindowsFontAtItsSize) {
    // The windows give their font in pixels, as the designer did; the pane must not fall
    // back to a default size of its own.
    QWidget window;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    window.setFont(font);
    vcl::TMemo memo(&window, "Memo1");
    const long lineHeight = memo.SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL, 0L);
    EXPECT_NEAR(lineHeight, QFontMetrics(font).height(), 2);
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETSIZEFRACTIONAL,
                                 static_cast<unsigned long>(QsciScintilla::STYLE_DEFAULT), 0L),
              std::lround(11 * 72.0 / memo.logicalDpiY() *
                          static_cast<int>(QsciScintilla::SC_FONT_SIZE_MULTIPLIER)));
}
