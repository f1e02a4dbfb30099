#include "Support.h"

#include <vcl/Button.h>
#include <vcl/Dialogs.h>
#include <vcl/DirectoryListBox.h>
#include <vcl/Form.h>
#include <vcl/Label.h>
#include <vcl/Menus.h>
#include <vcl/Panel.h>
#include <vcl/Timer.h>
#include <vcl/ToolBar.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <unistd.h>

using testing::ElementsAre;
using testing_support::ErrorBoxes;
using testing_support::Folder;

namespace {

std::string cwd() { return QDir::currentPath().toStdString(); }

TEST(Label, AmpersandMarksAnAcceleratorAndTwoShowOne) {
    QWidget parent;
    vcl::TLabel label(&parent, "Label1");
    struct Case {
        std::string caption;
        QString shown;
    };
    for (const Case& c : {Case{"Tom && Jerry", "Tom & Jerry"}, Case{"&Owner", "<u>O</u>wner"},
                          Case{"a&", "a"}, Case{"<b>", "<b>"}}) {
        label.Caption = c.caption;
        EXPECT_EQ(label.Caption.get(), c.caption);
        EXPECT_TRUE(label.text().contains(c.shown)) << label.text().toStdString();
    }
    // Sized to its caption.
    label.Caption = "Owner";
    int narrow = label.width();
    label.Caption = "Owner and organisation";
    EXPECT_GT(label.width(), narrow);
    EXPECT_EQ(label.width(), label.fontMetrics().horizontalAdvance("Owner and organisation"));
}

TEST(Panel, DockedControlsFollowTheContainer) {
    vcl::TForm form("Form");
    form.ClientWidth = 400;
    form.ClientHeight = 300;
    auto* bottom = new vcl::TPanel(&form, "Bottom");
    bottom->SetBounds(0, 0, 10, 50);
    bottom->Align = vcl::alBottom;
    auto* top = new vcl::TPanel(&form, "Top");
    top->SetBounds(0, 0, 10, 20);
    top->Align = vcl::alTop;
    auto* fill = new vcl::TPanel(&form, "Fill");
    fill->Align = vcl::alClient;
    EXPECT_EQ(bottom->geometry(), QRect(0, 250, 400, 50));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 20));
    EXPECT_EQ(fill->geometry(), QRect(0, 20, 400, 230));
    form.ClientHeight = 60;
    EXPECT_EQ(bottom->geometry(), QRect(0, 10, 400, 50));
    EXPECT_EQ(fill->height(), 0);
    EXPECT_EQ(bottom->frameShadow(), QFrame::Raised);
    EXPECT_EQ(bottom->lineWidth(), 1);
}

TEST(Button, IsNeverDefaultAndReportsItsPress) {
    ErrorBoxes boxes;
    QWidget parent;
    vcl::TButton button(&parent, "Button1");
    button.Caption = "Add";
    int pressed = 0;
    button.OnClick = [&](vcl::TObject*) {
        ++pressed;
        throw core::EInOutError(5);
    };
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(button.autoDefault());
    EXPECT_FALSE(button.isDefault());
    EXPECT_EQ(boxes.texts.size(), 1u);
}

TEST(ToolBar, FixedTextButtonsAndSeparatorsLeftToRight) {
    QWidget parent;
    vcl::TToolBar bar(&parent, "ToolBar1");
    bar.ButtonWidth = 105;
    bar.ButtonHeight = 21;
    auto* open = new vcl::TToolButton(&bar, "ToolButton1");
    open->Caption = "Открыть";
    open->Cursor = vcl::crHandPoint;
    auto* sep = new vcl::TToolButton(&bar, "ToolButton3");
    sep->Style = vcl::tbsSeparator;
    sep->SeparatorWidth = 6;
    auto* off = new vcl::TToolButton(&bar, "ToolButton11");
    off->Caption = "Off";
    off->Enabled = false;
    int clicks = 0;
    open->OnClick = [&](vcl::TObject*) { ++clicks; };
    off->OnClick = [&](vcl::TObject*) { ++clicks; };
    EXPECT_EQ(open->geometry(), QRect(0, 2, 105, 21));
    EXPECT_EQ(sep->geometry(), QRect(105, 2, 6, 21));
    EXPECT_EQ(off->geometry(), QRect(111, 2, 105, 21));
    EXPECT_EQ(open->text(), "Открыть");
    EXPECT_EQ(open->toolButtonStyle(), Qt::ToolButtonTextOnly);
    EXPECT_EQ(open->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(open->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(open, Qt::LeftButton);
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(Menu, LettersAreGivenPerMenuAndBarItemsAct) {
    vcl::TForm form("Form");
    auto* menu = new vcl::TMainMenu(&form, "MainMenu1");
    auto* find = new vcl::TMenuItem(menu, "N1");
    find->Caption = "Искать";
    auto* tags = new vcl::TMenuItem(find, "N2");
    tags->Caption = "Тегов";
    auto* css = new vcl::TMenuItem(find, "CSS1");
    css->Caption = "CSS";
    auto* cs = new vcl::TMenuItem(find, "X1");
    cs->Caption = "Cs & co";
    auto* act = new vcl::TMenuItem(menu, "N8");
    act->Caption = "Вставить";
    int acted = 0;
    act->OnClick = [&](vcl::TObject* sender) {
        EXPECT_EQ(sender, act);
        ++acted;
    };
    EXPECT_EQ(tags->text(), "Тегов");
    EXPECT_EQ(css->text(), "&CSS");
    EXPECT_EQ(cs->text(), "C&s && co");
    EXPECT_EQ(find->menu(), find->submenu());
    EXPECT_EQ(act->menu(), nullptr);
    EXPECT_TRUE(act->shortcut().isEmpty());

    form.ClientWidth = 300;
    form.ClientHeight = 100;
    form.Show();
    EXPECT_EQ(form.ClientArea()->size(), QSize(300, 100));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(act).center());
    EXPECT_EQ(acted, 1);
}

TEST(Timer, TicksThroughTheDispatchPointAtItsInterval) {
    ErrorBoxes boxes;
    auto previous = vcl::TTimer::setIntervalSeam(
        [](const vcl::TTimer&, int designed) { return designed / 100; });
    QObject owner;
    vcl::TTimer timer(&owner, "Timer1");
    timer.Interval = 5000;
    int ticks = 0;
    timer.OnTimer = [&](vcl::TObject*) {
        ++ticks;
        throw core::EFOpenError("tick");
    };
    EXPECT_EQ(timer.Interval.get(), 5000);
    EXPECT_EQ(timer.effectiveInterval(), 50);
    QTest::qWait(130);
    vcl::TTimer::setIntervalSeam(previous);
    EXPECT_EQ(ticks, 2);
    EXPECT_THAT(boxes.texts, ElementsAre("tick.", "tick."));
}

class FileDialog : public testing::Test {
protected:
    ~FileDialog() override { vcl::TFileDialog::setSeam(previous); }
    Folder folder;
    vcl::TFileDialog::Seam previous;
};

TEST_F(FileDialog, RemembersTheConfirmedNameAndMovesTheCurrentDirectory) {
    QDir().mkpath(QString::fromStdString(folder.file("sub")));
    vcl::TOpenDialog dialog(nullptr, "OpenDialog1");
    std::vector<std::string> offered;
    std::optional<std::string> answer = folder.file("sub/page.htm");
    previous = vcl::TFileDialog::setSeam([&](const vcl::TFileDialog& d) {
        offered.push_back(d.FileName);
        return answer;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(cwd(), folder.file("sub"));
    answer.reset();
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName.get(), folder.file("sub/page.htm"));
    EXPECT_THAT(offered, ElementsAre("", folder.file("sub/page.htm")));
}

TEST_F(FileDialog, TheRealDialogListsHtmInAnyCaseAndTakesANameAsTyped) {
    folder.write("a.htm", "");
    folder.write("B.HTM", "");
    folder.write("c.txt", "");
    vcl::TSaveDialog dialog(nullptr, "SaveDialog1");
    dialog.Filter = "*.htm|*.htm";
    QStringList filters;
    QString suffix = "unset";
    bool confirms = true;
    QTimer::singleShot(50, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        filters = d->nameFilters();
        suffix = d->defaultSuffix();
        confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
        auto* name = d->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("noext");
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_THAT(filters, ElementsAre("*.htm (*.[hH][tT][mM])"));
    EXPECT_EQ(suffix, "");
    EXPECT_FALSE(confirms);
    EXPECT_EQ(dialog.FileName.get(), folder.file("noext"));
    QRegularExpression glob(QRegularExpression::wildcardToRegularExpression("*.[hH][tT][mM]"));
    EXPECT_TRUE(glob.match("B.HTM").hasMatch());
    EXPECT_FALSE(glob.match("c.txt").hasMatch());
}

class DirectoryList : public testing::Test {
protected:
    DirectoryList() {
        for (const char* sub : {"beta", "Alpha", ".hidden"})
            QDir().mkpath(QString::fromStdString(folder.file(sub)));
        folder.write("file.txt", "");
        box = std::make_unique<vcl::TDirectoryListBox>(nullptr, "DirectoryListBox1");
        box->resize(200, 400);
        box->show();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i)
            out.push_back(box->item(i)->text().trimmed().toStdString());
        return out;
    }
    Folder folder;
    std::unique_ptr<vcl::TDirectoryListBox> box;
};

TEST_F(DirectoryList, ShowsThePathTheCurrentFolderAndItsSubfolders) {
    EXPECT_EQ(box->Directory.get(), folder.path());
    std::vector<std::string> expected{"/"};
    for (const QString& part : QString::fromStdString(folder.path()).split('/', Qt::SkipEmptyParts))
        expected.push_back(part.toStdString());
    int current = static_cast<int>(expected.size()) - 1;
    expected.push_back("Alpha");
    expected.push_back("beta");
    EXPECT_EQ(texts(), expected);
    EXPECT_EQ(box->currentRow(), current);
    EXPECT_EQ(box->sizeHintForRow(0), 16);
    EXPECT_FALSE(box->item(0)->icon().isNull());
}

TEST_F(DirectoryList, OpeningAFolderMakesItCurrentAndAClickOnlySelects) {
    int alpha = box->count() - 2;
    box->setCurrentRow(alpha);
    EXPECT_EQ(cwd(), folder.path());
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(cwd(), folder.file("Alpha"));
    EXPECT_EQ(box->Directory.get(), folder.file("Alpha"));
    EXPECT_EQ(box->entryPath(box->currentRow()), folder.file("Alpha"));
    // Double-click the root.
    QCoreApplication::processEvents();
    QRect root = box->visualItemRect(box->item(0));
    QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, root.center());
    EXPECT_EQ(cwd(), "/");
    EXPECT_EQ(box->currentRow(), 0);
}

TEST_F(DirectoryList, AFolderThatCannotBeEnteredChangesNothing) {
    int beta = box->count() - 1;
    QDir().rmdir(QString::fromStdString(folder.file("beta")));
    std::vector<std::string> before = texts();
    box->openEntry(beta);
    EXPECT_EQ(cwd(), folder.path());
    EXPECT_EQ(texts(), before);
}

} // namespace
