// A pane holding a document: opened in the encoding its bytes say, saved in it, and the notes
// it shows for what a load or a save has to tell.
#include "Support.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <core/Cp1251.h>
#include <core/Encoding.h>
#include <gmock/gmock.h>
#include <vcl/Memo.h>

#include <memory>

using core::encoding::Encoding;
using testing_support::ErrorBoxes;
using testing_support::Folder;
using namespace std::string_literals;

namespace {

class Document : public testing::Test {
protected:
    Document() {
        window.resize(420, 320);
        memo = new vcl::TMemo(&window, "Memo2");
        memo->SetBounds(0, 0, 400, 300);
        memo->ScrollBars = vcl::ssBoth;
    }
    QLabel* note() const { return memo->findChild<QLabel*>(QStringLiteral("Memo2Note")); }
    void open(const std::string& name, const std::string& bytes) {
        folder.write(name, bytes);
        memo->Lines->LoadDocument(folder.file(name));
    }

    Folder folder;
    QWidget window;
    vcl::TMemo* memo;
};

} // namespace

// Each kind of file opened and saved unchanged: the text it shows, the encoding it keeps,
// the bytes it saves, and the break a new line takes.
TEST_F(Document, OpenedAndSavedUnchangedKeepsItsBytesAndItsBreaks) {
    struct Row {
        const char* what;
        std::string bytes;
        Encoding encoding;
        std::string text;  // as the pane holds it
        std::string saved; // empty: the bytes as they were
        std::string enter; // the bytes Enter adds
    };
    const Row rows[] = {
        {"UTF-8 with LF", "<p>Привет</p>\n<p>мир</p>\n", Encoding::Utf8,
         "<p>Привет</p>\n<p>мир</p>\n", "", "\n"},
        {"UTF-8 with CR", "Привет\rмир", Encoding::Utf8, "Привет\rмир", "", "\r"},
        {"UTF-8 with a NUL", "Привет\0мир\r\n"s, Encoding::Utf8, "Привет\0мир\r\n"s, "", "\r\n"},
        {"marked UTF-8 with broken bytes", "\xEF\xBB\xBF\xCF\xF0 ok\n", Encoding::Utf8Bom,
         "\xCF\xF0 ok\n", "", "\n"},
        {"ASCII declared UTF-8", "<meta charset=utf-8>\n", Encoding::Utf8, "<meta charset=utf-8>\n",
         "", "\n"},
        {"UTF-16 LE of odd length", "\xFF\xFE\x1F\x04\n\0x"s, Encoding::Utf16Le, "П\n\xE0\x81\xB8",
         "", "\n\0"s},
        {"UTF-16 BE with a lone surrogate", "\xFE\xFF\xD8\x00\0\r\0\n"s, Encoding::Utf16Be,
         "\xED\xA0\x80\r\n", "", "\0\r\0\n"s},
        {"Windows-1251", "\xCF\xF0\xE8\n\xE2\xE5\xF2\0rest"s, Encoding::Windows1251, "При\r\nвет",
         "\xCF\xF0\xE8\r\n\xE2\xE5\xF2", "\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        open("in.htm", r.bytes);
        EXPECT_EQ(memo->Text.get(), r.text);
        EXPECT_EQ(memo->Lines->Encoding.get(), r.encoding);
        memo->Lines->SaveDocument(folder.file("out.htm"));
        const std::string saved = r.saved.empty() ? r.bytes : r.saved;
        EXPECT_EQ(folder.read("out.htm"), saved);
        // A new line typed at the very start takes the document's own break.
        memo->SendScintilla(QsciScintilla::SCI_DOCUMENTSTART);
        QTest::keyClick(memo, Qt::Key_Return);
        memo->Lines->SaveDocument(folder.file("out.htm"));
        const std::string mark(core::encoding::byteOrderMark(r.encoding));
        EXPECT_EQ(folder.read("out.htm"), mark + r.enter + saved.substr(mark.size()));
    }
}

TEST_F(Document, AChangedEncodingIsWrittenAtTheNextSave) {
    open("page.htm", "<p>Привет 中</p>\n");
    memo->Lines->Encoding = Encoding::Windows1251;
    memo->Lines->SaveDocument(folder.file("out.htm"));
    // The breaks stay those of the text; what the code page lacks becomes a reference.
    EXPECT_EQ(folder.read("out.htm"), "<p>\xCF\xF0\xE8\xE2\xE5\xF2 &#20013;</p>\n");
    memo->Lines->Encoding = Encoding::Utf16Be;
    memo->Lines->SaveDocument(folder.file("out.htm"));
    EXPECT_EQ(folder.read("out.htm").substr(0, 6), "\xFE\xFF\0<\0p"s);
    // Opened again, the file says what it is.
    memo->Lines->LoadDocument(folder.file("out.htm"));
    EXPECT_EQ(memo->Lines->Encoding.get(), Encoding::Utf16Be);
    EXPECT_EQ(memo->Text.get(), "<p>Привет 中</p>\n");
}

// Library files stay Windows-1251 whatever their bytes, and so does a pane loaded from one.
TEST_F(Document, ALibraryFileIsWindows1251WhateverItHolds) {
    open("page.htm", "\xEF\xBB\xBFПривет\n");
    EXPECT_EQ(memo->Lines->Encoding.get(), Encoding::Utf8Bom);
    folder.write("h.txt", "\xEF\xBB\xBFПривет\n");
    memo->Lines->LoadFromFile(folder.file("h.txt"));
    EXPECT_EQ(memo->Lines->Encoding.get(), Encoding::Windows1251);
    EXPECT_EQ(memo->Text.get(), core::cp1251::decodeToUtf8("\xEF\xBB\xBFПривет\r\n"));
}

TEST_F(Document, TakingBackAnOpenBringsBackTheEncodingOfTheTextBefore) {
    window.show();
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    open("a.htm", "Привет\n");
    folder.write("b.htm", "\xCF\xF0\xE8");
    memo->Lines->LoadDocumentUndoably(folder.file("b.htm"));
    EXPECT_EQ(memo->Lines->Encoding.get(), Encoding::Windows1251);
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text.get(), "Привет\n");
    EXPECT_EQ(memo->Lines->Encoding.get(), Encoding::Utf8);
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->Text.get(), "При");
    EXPECT_EQ(memo->Lines->Encoding.get(), Encoding::Windows1251);
}

TEST_F(Document, ATextBeyondTheCapacityFailsInEveryEncodingAndLeavesTheText) {
    memo->setCapacity(5);
    memo->Lines->Text = "keep";
    for (const std::string& bytes : {"Привет"s,
                                     "\xEF\xBB\xBF"
                                     "abcdef"s,
                                     "\xFF\xFE"
                                     "a\0b\0c\0d\0e\0f\0"s,
                                     "abcdefg"s}) {
        ErrorBoxes boxes;
        folder.write("big.htm", bytes);
        EXPECT_FALSE(vcl::dispatch([&] { memo->Lines->LoadDocument(folder.file("big.htm")); }));
        EXPECT_THAT(boxes.texts, testing::ElementsAre("Text exceeds memo capacity."));
        EXPECT_EQ(memo->Text.get(), "keep");
    }
    // Five characters of ten bytes fit.
    open("fits.htm", "Приве");
    EXPECT_EQ(memo->Text.get(), "Приве");
}

TEST_F(Document, ATextCutAtANulSaysWhereAndHowMuchIsNotShown) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect paneBefore = memo->geometry();
    const QRect textBefore = memo->viewport()->geometry();
    open("cut.htm", "abc\0def\xFF\xFE"s);
    EXPECT_EQ(memo->Text.get(), "abc");
    const std::string told = "Файл " + folder.file("cut.htm") +
                             " показан не весь: на смещении 3 в нём байт NUL, и 6 байт с него до "
                             "конца файла не показаны. Сохранение поверх этого файла их удалит.";
    EXPECT_EQ(memo->Note(), told);
    ASSERT_NE(note(), nullptr);
    EXPECT_TRUE(note()->isVisible());
    EXPECT_EQ(note()->text().toStdString(), told);
    // The note has a strip of its own inside the pane, over the horizontal scroll bar, and
    // the text gives it that room rather than lying under it.
    EXPECT_EQ(memo->geometry(), paneBefore);
    const QRect text = memo->viewport()->geometry();
    EXPECT_EQ(text.top(), textBefore.top());
    EXPECT_EQ(text.bottom() + 1, note()->geometry().top());
    EXPECT_EQ(note()->geometry().bottom() + 1,
              memo->horizontalScrollBar()->mapTo(memo, QPoint(0, 0)).y());
    EXPECT_EQ(text.width(), note()->width());
    EXPECT_GT(note()->height(), note()->fontMetrics().height());

    // Esc in the pane puts it away and gives the room back.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Escape);
    EXPECT_EQ(memo->Note(), "");
    EXPECT_FALSE(note()->isVisible());
    EXPECT_EQ(memo->viewport()->geometry(), textBefore);

    // A file without a NUL says nothing; one that ends with its NUL counts that one byte.
    open("plain.htm", "abc");
    EXPECT_EQ(memo->Note(), "");
    open("end.htm", "abc\0"s);
    EXPECT_THAT(memo->Note(), testing::HasSubstr("и 1 байт с него до конца файла не показан."));
    // An open that fails leaves it; the next open puts it away; so does a click on it.
    {
        ErrorBoxes boxes;
        EXPECT_FALSE(vcl::dispatch([&] { memo->Lines->LoadDocument(folder.file("missing.htm")); }));
    }
    EXPECT_THAT(memo->Note(), testing::HasSubstr("1 байт"));
    open("plain.htm", "abc");
    EXPECT_EQ(memo->Note(), "");
    open("end.htm", "abc\0"s);
    QTest::mouseClick(note(), Qt::LeftButton);
    EXPECT_EQ(memo->Note(), "");
}

TEST_F(Document, ASaveTellsHowManyCharactersBecameReferences) {
    memo->Lines->Text = "中文 and ё";
    memo->Lines->SaveDocument(folder.file("out.htm"));
    EXPECT_EQ(folder.read("out.htm"), "&#20013;&#25991; and \xB8");
    EXPECT_EQ(memo->Note(), "Документ сохранён в " + folder.file("out.htm") +
                                " в кодировке Windows-1251: 2 знака вне этой кодировки записаны "
                                "ссылками вида &#NNNN;.");
    // A save with nothing to tell puts the note away.
    memo->Lines->Text = "ё";
    memo->Lines->SaveDocument(folder.file("out.htm"));
    EXPECT_EQ(memo->Note(), "");
    // A failed save leaves no word of success.
    ErrorBoxes boxes;
    memo->Lines->Text = "中";
    EXPECT_FALSE(vcl::dispatch([&] { memo->Lines->SaveDocument(folder.file("none/out.htm")); }));
    EXPECT_EQ(memo->Note(), "");
    EXPECT_THAT(boxes.texts,
                testing::ElementsAre("Cannot create file " + folder.file("none/out.htm") + "."));
}

namespace {

// Counts the times a widget of the name comes on the screen: what a platform's bridge tells
// an assistive client of.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->objectName() == name_)
            ++shown;
        return false;
    }

private:
    QString name_;
};

} // namespace

TEST_F(Document, AScreenReaderMeetsTheNoteAsANotificationAndHearsTheEncoding) {
    ShowCounter counter(QStringLiteral("Memo2Note"));
    window.show();
    open("cut.htm", "a\0b"s);
    open("cut2.htm", "ab\0c"s);
    ASSERT_NE(note(), nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(note());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    EXPECT_EQ(iface->text(QAccessible::Name).toStdString(), memo->Note());
    // Each note comes on the screen anew, so a reader announces the second one too.
    EXPECT_EQ(counter.shown, 2);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(memo);
    EXPECT_EQ(pane->text(QAccessible::Description), QStringLiteral("Кодировка: Windows-1251"));
    open("page.htm", "\xEF\xBB\xBFx");
    EXPECT_EQ(pane->text(QAccessible::Description), QStringLiteral("Кодировка: UTF-8 с BOM"));
}

// Alt with a key that names nothing types nothing; Alt with Ctrl, AltGr on some keyboards,
// still types, and Alt+Backspace still takes typing back.
TEST_F(Document, AltWithALetterTypesNothing) {
    window.show();
    QApplication::setActiveWindow(&window);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_C, Qt::AltModifier);
    QKeyEvent cyrillic(QEvent::KeyPress, 0x0418, Qt::AltModifier, QStringLiteral("и"));
    QApplication::sendEvent(memo, &cyrillic);
    QTest::keyClick(memo, Qt::Key_5, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->Text.get(), "");
    QKeyEvent altGr(QEvent::KeyPress, Qt::Key_E, Qt::AltModifier | Qt::ControlModifier,
                    QStringLiteral("€"));
    QApplication::sendEvent(memo, &altGr);
    testing_support::type(memo, "ab");
    EXPECT_EQ(memo->Text.get(), "€ab");
    QTest::keyClick(memo, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_NE(memo->Text.get(), "€ab");
}
