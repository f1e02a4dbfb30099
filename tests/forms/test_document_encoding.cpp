// The document's encoding in the editor window: what opening and saving through the toolbar
// do with it, and how the user sees and changes it, with the mouse or the keyboard alone.
#include "Program.h"

#include <QAction>
#include <QMenu>

#include <gmock/gmock.h>

#include <map>

using testing::HasSubstr;
using namespace std::string_literals;

namespace {

// Runs the program with a one-entry tag list and works the document through two toolbar buttons.
// open and save put the file name in answers before the click, because the dialog takes its reply
// from there while the click is being handled.
class DocumentEncoding : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a\r\n");
        startShown();
        // Starting with so small a library puts up message boxes for files it lacks; they are
        // dropped so that a test sees just the boxes it causes itself.
        boxes.texts.clear();
        memo()->setFocus();
    }
    static vcl::TMemo* memo() { return Form1->Memo2; }
    void open(const std::string& name) {
        answers = {folder.file(name)};
        click(Form1->ToolButton1);
    }
    void save(const std::string& name) {
        answers = {folder.file(name)};
        click(Form1->ToolButton2);
    }

    // What the menu that open brings up offers, and the item checked; act then works the
    // menu (and closes it).
    struct Offer {
        std::vector<std::string> items;
        std::string checked;
    };
    // Takes down the item texts before act runs, because act may close the menu. checked stays
    // empty when no item is checked.
    static Offer withMenu(const std::function<void()>& open,
                          const std::function<void(QMenu*)>& act) {
        Offer offer;
        testing_support::withPopupMenu(open, [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                offer.items.push_back(a->text().toStdString());
                if (a->isChecked())
                    offer.checked = a->text().toStdString();
            }
            act(menu);
        });
        return offer;
    }
};

const std::vector<std::string> kEncodings = {"Windows-1251", "UTF-8", "UTF-8 с BOM", "UTF-16 LE",
                                             "UTF-16 BE"};

} // namespace

TEST_F(DocumentEncoding, AUtf8PageTypedIntoIsSavedAsUtf8WithItsOwnBreaks) {
    folder.write("page.htm", "<p>Привет</p>\n");
    open("page.htm");
    EXPECT_EQ(memo()->Text.get(), "<p>Привет</p>\n");
    memo()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    testing_support::type(memo(), "<p>ещё 中</p>");
    QTest::keyClick(memo(), Qt::Key_Return);
    std::string noted;
    {
        // This reply takes the place of answers so that the dialog's Note can be read at the
        // moment the dialog is asked.
        auto noting = vcl::TFileDialog::answerSeam.replace([&](const vcl::TFileDialog& d) {
            noted = d.Note;
            return std::optional<std::string>(folder.file("saved.htm"));
        });
        click(Form1->ToolButton2);
    }
    // The file came with bare LF breaks, so Enter adds an LF too and no CRLF appears; 中 needs no
    // substitute in UTF-8.
    EXPECT_EQ(folder.read("saved.htm"), "<p>Привет</p>\n<p>ещё 中</p>\n");
    EXPECT_EQ(noted, "Кодировка: UTF-8. Сменить её можно в контекстном меню документа (Кодировка) "
                     "или клавишами Ctrl+Shift+E.");
    EXPECT_EQ(memo()->Note(), "");
    EXPECT_THAT(boxes.texts, testing::IsEmpty());
}

TEST_F(DocumentEncoding, TheContextMenuShowsTheEncodingAndChangesItForTheNextSave) {
    folder.write("page.htm", "\xEF\xBB\xBF<p>Привет 中</p>\r\n");
    open("page.htm");
    const auto rightClick = [] { testing_support::openContextMenu(memo()); };
    Offer offer = withMenu(rightClick, [](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("Кодировка")) {
                EXPECT_EQ(a->shortcut().toString(), QStringLiteral("Ctrl+Shift+E"));
                for (QAction* item : a->menu()->actions())
                    if (item->text() == QStringLiteral("Windows-1251"))
                        item->trigger();
            }
        // Triggering an action from code does not dismiss the popup, and act is expected to leave
        // the menu closed.
        menu->close();
    });
    EXPECT_THAT(offer.items, testing::Contains("Кодировка"));
    EXPECT_EQ(memo()->Lines->Encoding.get(), core::encoding::Encoding::Windows1251);
    EXPECT_EQ(memo()->Note(), "Кодировка документа: Windows-1251. Она будет применена при "
                              "следующем сохранении.");
    EXPECT_TRUE(memo()->Modified.get()); // a close would ask first
    // The file is not touched until the save.
    EXPECT_EQ(folder.read("page.htm"), "\xEF\xBB\xBF<p>Привет 中</p>\r\n");
    save("page.htm");
    EXPECT_FALSE(memo()->Modified.get());
    // Windows-1251 has no 中, so it goes out as its code point in decimal, U+4E2D being 20013. The
    // six letters take one byte each, and the UTF-8 BOM of the opened file is gone.
    EXPECT_EQ(folder.read("page.htm"), "<p>\xCF\xF0\xE8\xE2\xE5\xF2 &#20013;</p>\r\n");
    EXPECT_EQ(memo()->Note(), "Документ сохранён в " + folder.file("page.htm") +
                                  " в кодировке Windows-1251: 1 знак вне этой кодировки записан "
                                  "ссылкой вида &#NNNN;.");
}

// From the keyboard alone: Ctrl+Shift+E opens the choice at the caret, the arrows and Enter
// choose, and a screen reader hears the new encoding as the pane's description.
TEST_F(DocumentEncoding, CtrlShiftEOpensTheChoiceAtTheCaret) {
    folder.write("page.htm", "Привет\n");
    open("page.htm");
    const auto ctrlShiftE = [] {
        QTest::keyClick(memo(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    };
    QString active;
    // The active item is read before a key moves it. UTF-8 is the second of the five encodings, so
    // two steps down reach UTF-16 LE, the fourth.
    Offer offer = withMenu(ctrlShiftE, [&](QMenu* menu) {
        active = menu->activeAction() ? menu->activeAction()->text() : QString();
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    EXPECT_EQ(active, QStringLiteral("UTF-8"));
    EXPECT_EQ(memo()->Lines->Encoding.get(), core::encoding::Encoding::Utf16Le);
    EXPECT_EQ(offer.items, kEncodings);
    EXPECT_EQ(offer.checked, "UTF-8");
    EXPECT_EQ(memo()->Text.get(), "Привет\n"); // the key typed nothing
    EXPECT_EQ(memo()->accessibleDescription(), QStringLiteral("Кодировка: UTF-16 LE"));
    save("page.htm");
    // FF FE is the byte order mark, and each character is stored low byte first: П, U+041F, is 1F
    // 04. The s suffix keeps the zero byte that ends the LF; a plain literal would be compared
    // without it.
    EXPECT_EQ(folder.read("page.htm"),
              "\xFF\xFE\x1F\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04\n\0"s);
}

TEST_F(DocumentEncoding, ADocumentFromNothingOrFromTheBaseCodeIsWindows1251) {
    EXPECT_EQ(memo()->Lines->Encoding.get(), core::encoding::Encoding::Windows1251);
    EXPECT_EQ(memo()->accessibleDescription(), QStringLiteral("Кодировка: Windows-1251"));
    testing_support::type(memo(), "Тег");
    QTest::keyClick(memo(), Qt::Key_Return);
    save("new.htm");
    // In a document started from nothing Enter gives CRLF, unlike in an opened page with LF
    // breaks.
    EXPECT_EQ(folder.read("new.htm"), "\xD2\xE5\xE3\r\n");

    folder.write("page.htm", "Привет\n");
    open("page.htm");
    // UTF-8 has to be in force here, or the check after the base code is inserted would pass
    // without any change.
    ASSERT_EQ(memo()->Lines->Encoding.get(), core::encoding::Encoding::Utf8);
    // The base code file is a library file: Windows-1251 whatever its bytes look like.
    folder.write("h.txt", "<html>Привет</html>\n");
    choose(Form1->N8);
    EXPECT_EQ(memo()->Lines->Encoding.get(), core::encoding::Encoding::Windows1251);
    save("base.htm");
    // The UTF-8 bytes of the word are read as Windows-1251 characters and written back as the same
    // bytes, so the text matches and just the LF has become CRLF.
    EXPECT_EQ(folder.read("base.htm"), "<html>Привет</html>\r\n");
}

TEST_F(DocumentEncoding, OpeningATextCutAtANulSaysSoInTheWindow) {
    // The text before the NUL is 3 + 4 + 4 = 11 bytes, which puts the NUL at offset 11; with the 7
    // bytes of garbage after it, 8 are not shown.
    folder.write("page.htm", "<p>text</p>\0garbage"s);
    open("page.htm");
    EXPECT_EQ(memo()->Text.get(), "<p>text</p>");
    EXPECT_THAT(memo()->Note(), HasSubstr("Файл " + folder.file("page.htm") +
                                          " показан не весь: на смещении 11 в нём байт NUL, и 8 "
                                          "байт с него до конца файла не показаны."));
    EXPECT_THAT(boxes.texts, testing::IsEmpty()); // said without a box
    // Saving elsewhere, as the note suggests, puts it away.
    save("other.htm");
    EXPECT_EQ(memo()->Note(), "");
    EXPECT_EQ(folder.read("page.htm"), "<p>text</p>\0garbage"s);
}
