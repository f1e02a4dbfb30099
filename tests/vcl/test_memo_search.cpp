#include "Support.h"

#include <QTest>
#include <QWidget>
#include <vcl/Memo.h>

#include <string>

namespace {

using Sci = QsciScintillaBase;
using core::search::Options;
using core::search::Pattern;

class MemoSearch : public testing::Test {
protected:
    MemoSearch() {
        window.resize(400, 300);
        memo = new vcl::TMemo(&window, "Memo2");
        memo->SetBounds(0, 0, 400, 200);
        memo->ScrollBars = vcl::ssBoth;
        window.show();
    }
    long send(unsigned int message, unsigned long w = 0, long l = 0) {
        return memo->SendScintilla(message, w, l);
    }
    int row() {
        return int(send(Sci::SCI_LINEFROMPOSITION, send(Sci::SCI_GETCURRENTPOS)) -
                   send(Sci::SCI_GETFIRSTVISIBLELINE));
    }

    QWidget window;
    vcl::TMemo* memo;
};

struct FindRow {
    long from;
    bool forward;
    long start;
    bool wrapped;
};

// "два" in its three cases at 10, 17 and 24; going either way from anywhere, past either end.
TEST_F(MemoSearch, FindsEitherWayAndWrapsRoundTheEnds) {
    memo->Text = "Один, Два два ДВА.";
    const Pattern p("два", {});
    const FindRow rows[] = {
        {0, true, 10, false},   {10, true, 10, false},  {11, true, 17, false},
        {25, true, 10, true},   {33, false, 24, false}, {30, false, 24, false},
        {29, false, 17, false}, {16, false, 10, false}, {15, false, 24, true},
    };
    for (const FindRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "from " << r.from << (r.forward ? " on" : " back"));
        const vcl::TMemo::TMatch m = memo->FindMatch(p, r.from, r.forward);
        EXPECT_EQ(m.start, r.start);
        EXPECT_EQ(m.end, r.start + 6);
        EXPECT_EQ(m.wrapped, r.wrapped);
    }
    EXPECT_EQ(memo->FindMatch(Pattern("три", {}), 0, true).start, -1);
    EXPECT_EQ(memo->CountMatches(p, 0, memo->TextLength()), 3u);
    EXPECT_EQ(memo->CountMatches(p, 11, 24), 1u);
    EXPECT_EQ(memo->CountMatches(p, 11, 25), 2u); // a match that starts in the range counts
}

// All of it goes in one step: one Ctrl+Z takes it back whole and Ctrl+Y brings it again.
// Lines taken out above the caret do not move the caret's line on the screen.
TEST_F(MemoSearch, ReplaceAllIsOneStepAndKeepsTheCaretLineWhereItWas) {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += (i % 2 ? "Строка ёЛКА\r\n" : "ёлка\r\n");
    memo->Text = text;
    memo->setFocus();
    memo->GoToLine(152);
    send(Sci::SCI_SETFIRSTVISIBLELINE, 146);
    ASSERT_EQ(row(), 5);
    const Pattern p("ёлка\r\n", {.matchCase = true});
    EXPECT_EQ(memo->ReplaceAll(p, ""), 100u);
    EXPECT_EQ(memo->LineCount(), 101);
    EXPECT_EQ(row(), 5);
    EXPECT_TRUE(memo->Modified);
    EXPECT_EQ(memo->ReplaceAll(Pattern("ёлка", {}), "ель"), 100u); // ЁЛКА too
    const std::string replaced = "Строка ель\r\nСтрока ель", before = "Строка ёЛКА\r\nСтрока";
    EXPECT_EQ(memo->utf8Text().substr(0, replaced.size()), replaced);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->utf8Text().substr(0, before.size()), before);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(std::string(memo->utf8Text()), text);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->LineCount(), 101);
    EXPECT_EQ(memo->ReplaceAll(Pattern("нет такого", {}), "x"), 0u);
    memo->ReadOnly = true;
    EXPECT_EQ(memo->ReplaceAll(Pattern("Строка", {}), "x"), 0u);
}

// Without the focus the selection is not seen, so the match is marked; the mark goes when
// the memo takes the focus and shows its selection.
TEST_F(MemoSearch, AMatchShownWithoutTheFocusIsMarked) {
    QWidget elsewhere(&window);
    elsewhere.setFocusPolicy(Qt::StrongFocus);
    elsewhere.show();
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "строка " + std::to_string(i) + "\r\n";
    memo->Text = text;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    elsewhere.setFocus();
    const long start = long(text.find("строка 250"));
    memo->ShowMatch(start, start + 16);
    EXPECT_EQ(memo->SelectionStart(), start);
    EXPECT_EQ(memo->SelectionEnd(), start + 16);
    const long first = send(Sci::SCI_GETFIRSTVISIBLELINE), lines = send(Sci::SCI_LINESONSCREEN);
    EXPECT_NEAR(static_cast<double>(250 - first), static_cast<double>(lines / 2), 1)
        << "brought to the middle";
    EXPECT_FALSE(memo->hasFocus());
    EXPECT_EQ(send(Sci::SCI_INDICATORVALUEAT, 20, start + 2), 1);
    memo->setFocus();
    EXPECT_EQ(send(Sci::SCI_INDICATORVALUEAT, 20, start + 2), 0);
    memo->GoToLine(1000);
    EXPECT_EQ(memo->CaretLine(), 301);
    memo->GoToLine(10);
    EXPECT_EQ(memo->CaretLine(), 10);
    EXPECT_EQ(memo->SelectionStart(), memo->SelectionEnd());
}

} // namespace
