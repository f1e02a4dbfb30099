#include "Support.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <core/Cp1251.h>
#include <core/Text.h>
#include <gmock/gmock.h>
#include <vcl/Memo.h>
#include <vcl/MemoAccessible.h>

#include <map>
#include <stdexcept>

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

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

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
    [](const auto& row) { return std::string(row.param.name); });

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
    // Something to undo and a selection: a replaced text would have neither.
    memo->setCursorPosition(1, 1);
    memo->insert("x");
    memo->SendScintilla(QsciScintilla::SCI_DELETERANGE, 4UL, 1L);
    memo->setSelection(0, 1, 1, 1);
    memo->Lines->LoadFromFile(folder.file("same.txt"));
    EXPECT_EQ(memo->Text.get(), "a\r\nb");
    EXPECT_TRUE(memo->isUndoAvailable());
    int fromLine = 0, fromIndex = 0, line = 0, index = 0;
    memo->getSelection(&fromLine, &fromIndex, &line, &index);
    EXPECT_EQ(fromLine, 0);
    EXPECT_EQ(fromIndex, 1);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 1);
}

TEST_F(Memo, ALargeFileLoadsWholeAndAnUnchangedOneLeavesThePaneAlone) {
    // Several of the pieces the file is read in, with breaks of every kind across them.
    std::string bytes;
    for (int i = 0; bytes.size() < 700000; ++i)
        bytes += i % 3 ? "\xcf\xf0\xe8\xe2\xe5\xf2 \xab\xb8\xbb\r" : "line of text\n\r\n";
    folder.write("big.htm", bytes);
    memo->Lines->LoadFromFile(folder.file("big.htm"));
    EXPECT_EQ(memo->Text.get(), core::text::normaliseToUtf8(bytes));
    memo->Lines->SaveToFile(folder.file("out.htm"));
    EXPECT_EQ(folder.read("out.htm"), core::text::normalise(bytes));

    memo->setCursorPosition(30000, 2);
    memo->Lines->LoadFromFile(folder.file("big.htm"));
    int line = 0, index = 0;
    memo->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 30000);
    EXPECT_EQ(index, 2);
    // One byte changed near the end, the length the same: the text is replaced.
    bytes[bytes.size() - 3] = 'Z';
    folder.write("big.htm", bytes);
    memo->Lines->LoadFromFile(folder.file("big.htm"));
    EXPECT_EQ(memo->Text.get(), core::text::normaliseToUtf8(bytes));
}

TEST_F(Memo, AReadThatFailsHalfwayLeavesTheOldText) {
    memo->Lines->Text = "keep";
    std::string bytes(600000, 'x');
    core::text::Sizes sizes = core::text::measure(bytes);
    std::size_t at = 0;
    core::text::ReadPiece failing = [&](char* out, std::size_t room) -> std::size_t {
        if (at > 300000)
            throw std::runtime_error("read failed");
        std::size_t n = std::min(room, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return n;
    };
    EXPECT_THROW(memo->takeText(failing, sizes), std::runtime_error);
    EXPECT_EQ(memo->Text.get(), "keep");
    window.show();
    memo->setFocus();
    memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    QTest::keyClicks(memo, "s");
    EXPECT_EQ(memo->Text.get(), "keeps");
}

TEST_F(Memo, AReadOnlyPaneStillTakesFilesAndStaysReadOnly) {
    folder.write("in.txt", "read\nonly");
    memo->ReadOnly = true;
    memo->Lines->LoadFromFile(folder.file("in.txt"));
    EXPECT_EQ(memo->Text.get(), "read\r\nonly");
    window.show();
    memo->setFocus();
    QTest::keyClicks(memo, "x");
    EXPECT_EQ(memo->Text.get(), "read\r\nonly");
    EXPECT_TRUE(memo->ReadOnly.get());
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
    // A plain pane keeps no style byte beside each byte of text, before a load and after.
    auto styleless = [this] {
        return (memo->SendScintilla(QsciScintilla::SCI_GETDOCUMENTOPTIONS) &
                QsciScintilla::SC_DOCUMENTOPTION_STYLES_NONE) != 0;
    };
    EXPECT_TRUE(styleless());
    folder.write("in.txt", "a\r\nb");
    memo->Lines->LoadFromFile(folder.file("in.txt"));
    EXPECT_TRUE(styleless());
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
    EXPECT_EQ(memo->wrapModeOnScreen(), QsciScintilla::WrapWord);
    // Hidden, it has not wrapped yet; on screen it has.
    EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapNone);
    window.show();
    EXPECT_EQ(memo->wrapMode(), QsciScintilla::WrapWord);
    memo->ScrollBars = vcl::ssBoth;
    memo->WordWrap = true;
    EXPECT_EQ(memo->wrapModeOnScreen(), QsciScintilla::WrapNone);
    memo->ScrollBars = vcl::ssNone;
    EXPECT_EQ(memo->wrapModeOnScreen(), QsciScintilla::WrapWord);
    memo->WordWrap = false;
    EXPECT_EQ(memo->wrapModeOnScreen(), QsciScintilla::WrapNone);
}

// The bars asked for are there whether or not the text overflows, greyed while there is
// nothing to scroll, as an edit field shows them.
TEST_F(Memo, ScrollBarsAskedForAreAlwaysShownAndGreyedWithNothingToScroll) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::string wide(400, 'w');
    std::string tall;
    for (int i = 0; i < 100; ++i)
        tall += "line\r\n";
    struct Case {
        vcl::TScrollStyle style;
        bool horizontal, vertical;
    };
    for (const Case& c : {Case{vcl::ssNone, false, false}, Case{vcl::ssHorizontal, true, false},
                          Case{vcl::ssVertical, false, true}, Case{vcl::ssBoth, true, true}}) {
        SCOPED_TRACE(c.style);
        memo->ScrollBars = c.style;
        memo->WordWrap = true;
        memo->Lines->Text = "short";
        QCoreApplication::processEvents();
        EXPECT_EQ(memo->horizontalScrollBar()->isVisible(), c.horizontal);
        EXPECT_EQ(memo->verticalScrollBar()->isVisible(), c.vertical);
        EXPECT_FALSE(memo->horizontalScrollBar()->isEnabled());
        EXPECT_FALSE(memo->verticalScrollBar()->isEnabled());
        memo->Lines->Text = c.horizontal ? wide + "\r\n" + tall : tall;
        QCoreApplication::processEvents();
        memo->viewport()->repaint();
        EXPECT_EQ(memo->horizontalScrollBar()->isVisible(), c.horizontal);
        EXPECT_EQ(memo->verticalScrollBar()->isVisible(), c.vertical);
        // The width to scroll is found as the lines are drawn, and set a moment later.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return (!c.horizontal || memo->horizontalScrollBar()->isEnabled()) &&
                   (!c.vertical || memo->verticalScrollBar()->isEnabled());
        }));
    }
    // Resizing and wrapping do not take them away again.
    memo->ScrollBars = vcl::ssVertical;
    memo->Lines->Text = "short";
    memo->resize(250, 150);
    QCoreApplication::processEvents();
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
    EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
}

// An edit field's text keeps its size, whatever Ctrl does with the wheel or the keypad.
TEST_F(Memo, NothingZoomsTheText) {
    window.show();
    std::string tall;
    for (int i = 0; i < 100; ++i)
        tall += "line\r\n";
    memo->ScrollBars = vcl::ssBoth;
    memo->Lines->Text = tall;
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    QPoint at = memo->viewport()->rect().center();
    auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        QWheelEvent event(at, memo->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &event);
    };
    wheel(Qt::ControlModifier, 120);
    wheel(Qt::ControlModifier, -240);
    EXPECT_EQ(memo->SendScintilla(QsciScintilla::SCI_GETZOOM), 0);
    EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
    for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Slash})
        QTest::keyClick(memo, key, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(memo->SendScintilla(QsciScintilla::SCI_GETZOOM), 0);
    EXPECT_EQ(memo->Text.get(), tall);
    // The wheel alone still scrolls.
    wheel(Qt::NoModifier, -120);
    EXPECT_GT(memo->verticalScrollBar()->value(), 0);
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
    EXPECT_NEAR(static_cast<double>(lineHeight), QFontMetrics(font).height(), 2);
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETSIZEFRACTIONAL,
                                 static_cast<unsigned long>(QsciScintilla::STYLE_DEFAULT), 0L),
              std::lround(11 * 72.0 / memo.logicalDpiY() *
                          static_cast<int>(QsciScintilla::SC_FONT_SIZE_MULTIPLIER)));
}

namespace {

// What a screen reader would be told about the pane, gathered from Qt's accessibility events.
struct Told {
    QAccessible::Event type;
    int position;
    QString text;
};

class MemoReader : public Memo {
protected:
    MemoReader() {
        window.show();
        QApplication::setActiveWindow(&window);
        memo->setFocus();
        heard = this;
    }
    ~MemoReader() override {
        QAccessible::setActive(false);
        heard = nullptr;
    }

    static void hear(QAccessibleEvent* event) {
        if (!heard || event->object() != heard->memo)
            return;
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            heard->told.push_back({event->type(), e->changePosition(), e->textInserted()});
            break;
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            heard->told.push_back({event->type(), e->changePosition(), e->textRemoved()});
            break;
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
            heard->told.push_back({event->type(), e->changePosition(), e->textInserted()});
            break;
        }
        default:
            break;
        }
    }

    QAccessibleTextInterface* text() const {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(memo);
        return iface ? iface->textInterface() : nullptr;
    }

    // Events of the key press, and the repaint that follows it, have all arrived.
    void settle() {
        memo->viewport()->repaint();
        QCoreApplication::processEvents();
    }

    std::vector<Told> told;
    static inline MemoReader* heard = nullptr;

private:
    decltype(vcl::MemoAccessibility::noticeSeam.replace({})) hearing_ =
        vcl::MemoAccessibility::noticeSeam.replace(&MemoReader::hear);
};

} // namespace

TEST_F(MemoReader, WithoutAnAssistiveClientNothingIsReported) {
    QTest::keyClicks(memo, "ab");
    QTest::keyClick(memo, Qt::Key_Backspace);
    settle();
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(memo->Text.get(), "a");
}

TEST_F(MemoReader, AReaderGetsTextCaretAndLinesInUtf16) {
    QAccessible::setActive(true);
    memo->setAccessibleName(QStringLiteral("Документ"));
    memo->Lines->Text = "Тег\r\n😀x\r\nend";
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(memo);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Документ"));
    QAccessibleTextInterface* t = text();
    ASSERT_NE(t, nullptr);
    // "Тег" CR LF is five units, the emoji two.
    EXPECT_EQ(t->characterCount(), 13);
    EXPECT_EQ(t->text(0, -1), QStringLiteral("Тег\r\n😀x\r\nend"));
    EXPECT_EQ(t->text(5, 8), QStringLiteral("😀x"));
    int start = 0, end = 0;
    EXPECT_EQ(t->textAtOffset(7, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("😀x\r\n"));
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(t->textBeforeOffset(7, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("Тег\r\n"));
    EXPECT_EQ(t->textAfterOffset(7, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("end"));
    EXPECT_EQ(start, 10);
    EXPECT_EQ(t->textAtOffset(1, QAccessible::WordBoundary, &start, &end), QStringLiteral("Тег"));
    t->setCursorPosition(7);
    EXPECT_EQ(memo->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), 12); // bytes
    EXPECT_EQ(t->cursorPosition(), 7);
    t->setSelection(0, 1, 3);
    EXPECT_EQ(QString::fromStdString(std::string(memo->selectedText().toStdString())),
              QStringLiteral("ег"));
}

TEST_F(MemoReader, TypingAndDeletingAreReportedWhereTheyHappen) {
    QAccessible::setActive(true);
    memo->Lines->Text = "Тег\r\n😀";
    memo->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    settle();
    told.clear();
    testing_support::type(memo, "ж");
    settle();
    QTest::keyClick(memo, Qt::Key_Backspace);
    settle();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].type, QAccessible::TextInserted);
    EXPECT_EQ(told[0].position, 7);
    EXPECT_EQ(told[0].text, QStringLiteral("ж"));
    EXPECT_EQ(told[1].type, QAccessible::TextRemoved);
    EXPECT_EQ(told[1].position, 7);
    EXPECT_EQ(told[1].text, QStringLiteral("ж"));
    EXPECT_EQ(text()->cursorPosition(), 7);
}

// A load is the old text's removal and the new text's insertion, told in slices that add up
// to the whole text at its offsets, so that the telling never holds a copy of all of it.
TEST_F(MemoReader, ALoadIsReportedAsTheWholeTextInSlices) {
    QAccessible::setActive(true);
    memo->Lines->Text = "old";
    told.clear();
    std::string bytes;
    while (bytes.size() < 600000)
        bytes += "\xcf\xf0\xe8\xe2\xe5\xf2\r\n";
    folder.write("in.htm", bytes);
    memo->Lines->LoadFromFile(folder.file("in.htm"));
    settle();
    int removed = 0;
    QString inserted;
    std::size_t insertions = 0;
    for (const Told& t : told) {
        if (t.type == QAccessible::TextRemoved) {
            EXPECT_EQ(t.position, 0);
            EXPECT_TRUE(inserted.isEmpty()); // the old text goes first
            removed += static_cast<int>(t.text.size());
        } else {
            ASSERT_EQ(t.type, QAccessible::TextInserted);
            EXPECT_EQ(t.position, inserted.size());
            EXPECT_LE(t.text.size(), 65536);
            inserted += t.text;
            ++insertions;
        }
    }
    EXPECT_EQ(removed, 3);
    EXPECT_GT(insertions, 1u);
    EXPECT_EQ(inserted, QString::fromStdString(core::text::normaliseToUtf8(bytes)));
    EXPECT_EQ(text()->characterCount(), inserted.size());
}

namespace {

using testing_support::contextMenuOf;

TEST_F(Memo, AddedCommandsFollowTheStandardItemsAndWorkFromTheirKeys) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int runs = 0;
    bool on = true;
    std::string choice = "a";
    bool usable = false;
    memo->AddCommand({.Caption = "Найти", .ShortCut = "Ctrl+K", .OnExecute = [&] { ++runs; }});
    memo->AddCommand({});
    memo->AddCommand(
        {.Caption = "Подсветка", .Checked = [&] { return on; }, .OnExecute = [&] { on = !on; }});
    for (const char* c : {"a", "b"})
        memo->AddCommand({.Caption = c,
                          .SubMenu = "Выбор",
                          .RadioGroup = "choice",
                          .Checked = [&, c] { return choice == c; },
                          .OnExecute = [&, c] { choice = c; }});
    memo->AddCommand({.Caption = "Нельзя",
                      .ShortCut = "Ctrl+J",
                      .Enabled = [&] { return usable; },
                      .OnExecute = [&] { runs += 100; }});
    memo->AddCommand({.Caption = "Сбой", .ShortCut = "Ctrl+G", .OnExecute = [] {
                          throw core::Exception("Сбой команды");
                      }});

    auto menu = contextMenuOf(memo);
    ASSERT_TRUE(menu.count("Выделить все"));
    ASSERT_TRUE(menu.count("Найти"));
    EXPECT_EQ(menu["Найти"]->shortcut().toString(), "Ctrl+K");
    EXPECT_TRUE(menu["Подсветка"]->isChecked());
    EXPECT_TRUE(menu["Выбор/a"]->isChecked());
    EXPECT_FALSE(menu["Выбор/b"]->isChecked());
    EXPECT_FALSE(menu["Нельзя"]->isEnabled());

    menu["Выбор/b"]->trigger();
    menu["Подсветка"]->trigger();
    EXPECT_EQ(choice, "b");
    EXPECT_FALSE(on);
    menu = contextMenuOf(memo);
    EXPECT_FALSE(menu["Выбор/a"]->isChecked());
    EXPECT_TRUE(menu["Выбор/b"]->isChecked());
    EXPECT_FALSE(menu["Подсветка"]->isChecked());

    // Keys work from anywhere in the window; a command that is off ignores its key, and a
    // failure is shown in the error box rather than escaping.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    QTest::keyClick(memo, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(runs, 1);
    ErrorBoxes boxes;
    QTest::keyClick(memo, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Сбой команды."});
}

} // namespace
