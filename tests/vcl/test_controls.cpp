#include "Support.h"

#include <vcl/Button.h>
#include <vcl/Controls.h>
#include <vcl/Dialogs.h>
#include <vcl/DirectoryListBox.h>
#include <vcl/Edit.h>
#include <vcl/Form.h>
#include <vcl/Label.h>
#include <vcl/Memo.h>
#include <vcl/Menus.h>
#include <vcl/Panel.h>
#include <vcl/Timer.h>
#include <vcl/ToolBar.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <map>

#include <unistd.h>

using testing::ElementsAre;
using testing_support::ErrorBoxes;
using testing_support::Folder;

namespace {

std::string cwd() { return QDir::currentPath().toStdString(); }

// The properties sit beside Qt's own API: a control stays a Qt widget that Qt's setters
// reach, and what they set is what the properties read.
TEST(Controls, QtsOwnSettersStayReachableAndAgreeWithTheProperties) {
    vcl::TForm form("Form1");
    auto* button = new vcl::TButton(&form, "Button1");
    button->setEnabled(false);
    button->setVisible(false);
    EXPECT_FALSE(button->Enabled);
    EXPECT_FALSE(button->Visible);
    button->Enabled = true;
    EXPECT_TRUE(button->isEnabled());

    auto* edit = new vcl::TEdit(&form, "Edit1");
    edit->setText(QStringLiteral("тег"));
    EXPECT_EQ(edit->Text.get(), "тег");

    auto* memo = new vcl::TMemo(&form, "Memo1");
    memo->setText(QStringLiteral("текст\r\n"));
    EXPECT_EQ(memo->Text.get(), "текст\r\n");
    memo->setReadOnly(true);
    EXPECT_TRUE(memo->ReadOnly);

    auto* bar = new vcl::TToolBar(&form, "ToolBar1");
    auto* tool = new vcl::TToolButton(bar, "ToolButton1");
    tool->setEnabled(false);
    EXPECT_FALSE(tool->Enabled);

    vcl::TMainMenu menu(&form, "MainMenu1");
    auto* item = new vcl::TMenuItem(&menu, "N1");
    item->setEnabled(false);
    EXPECT_FALSE(item->Enabled);
}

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

// Along each edge the controls stack in the order they were made, whatever the order they
// were docked in; the left and right ones take the height the top and bottom ones leave.
TEST(Panel, DockedControlsStackAlongEachEdgeInTheOrderTheyWereMade) {
    vcl::TForm form("Form");
    form.ClientWidth = 400;
    form.ClientHeight = 300;
    struct Made {
        const char* name;
        vcl::TAlign align;
        int width, height;
    };
    const Made made[] = {{"Top1", vcl::alTop, 10, 20},       {"Left1", vcl::alLeft, 30, 10},
                         {"Bottom1", vcl::alBottom, 10, 40}, {"Fill", vcl::alClient, 10, 10},
                         {"Top2", vcl::alTop, 10, 15},       {"Right1", vcl::alRight, 50, 10},
                         {"Left2", vcl::alLeft, 25, 10},     {"Bottom2", vcl::alBottom, 10, 5}};
    std::map<std::string, vcl::TPanel*> panel;
    for (const Made& m : made) {
        panel[m.name] = new vcl::TPanel(&form, m.name);
        panel[m.name]->SetBounds(0, 0, m.width, m.height);
    }
    // Docked from the last made to the first.
    for (auto m = std::rbegin(made); m != std::rend(made); ++m)
        panel[m->name]->Align = m->align;
    auto placed = [&] {
        std::map<std::string, QRect> out;
        for (const auto& [name, p] : panel)
            out[name] = p->geometry();
        return out;
    };
    const std::map<std::string, QRect> designed{
        {"Top1", {0, 0, 400, 20}},      {"Top2", {0, 20, 400, 15}},  {"Bottom1", {0, 260, 400, 40}},
        {"Bottom2", {0, 255, 400, 5}},  {"Left1", {0, 35, 30, 220}}, {"Left2", {30, 35, 25, 220}},
        {"Right1", {350, 35, 50, 220}}, {"Fill", {55, 35, 295, 220}}};
    EXPECT_EQ(placed(), designed);

    // A hidden control takes no room until it is shown again.
    panel["Top1"]->Visible = false;
    panel["Left1"]->Visible = false;
    EXPECT_EQ(panel["Top2"]->geometry(), QRect(0, 0, 400, 15));
    EXPECT_EQ(panel["Left2"]->geometry(), QRect(0, 15, 25, 240));
    EXPECT_EQ(panel["Fill"]->geometry(), QRect(25, 15, 325, 240));
    panel["Top1"]->Visible = true;
    panel["Left1"]->Visible = true;
    EXPECT_EQ(placed(), designed);

    // Another edge, where it stacks as made, or none: one that is no longer docked stays where
    // it was and stops following the window.
    panel["Top2"]->Align = vcl::alBottom;
    EXPECT_EQ(panel["Top2"]->geometry(), QRect(0, 245, 400, 15));
    EXPECT_EQ(panel["Bottom2"]->geometry(), QRect(0, 240, 400, 5));
    EXPECT_EQ(panel["Fill"]->geometry(), QRect(55, 20, 295, 220));
    panel["Top2"]->Align = vcl::alNone;
    form.ClientWidth = 300;
    EXPECT_EQ(panel["Top2"]->geometry(), QRect(0, 245, 400, 15));
    EXPECT_EQ(panel["Fill"]->geometry(), QRect(55, 20, 195, 235));
    // A control deleted leaves its room to the others.
    delete panel["Left2"];
    panel.erase("Left2");
    form.ClientWidth = 300;
    EXPECT_EQ(panel["Fill"]->geometry(), QRect(30, 20, 220, 235));
}

// Docked in a docked panel, a control follows both, in a window not shown yet, once it is
// shown, and where Qt itself resizes the panel.
TEST(Panel, ControlsDockedInsideADockedPanelFollowItAtEveryStep) {
    vcl::TForm form("Form");
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    auto* outer = new vcl::TPanel(&form, "Outer");
    outer->SetBounds(0, 0, 10, 80);
    outer->Align = vcl::alBottom;
    auto* inner = new vcl::TPanel(outer, "Inner");
    inner->SetBounds(0, 0, 40, 10);
    inner->Align = vcl::alRight;
    // Inside the outer panel's one-pixel bevel.
    EXPECT_EQ(outer->geometry(), QRect(0, 120, 300, 80));
    EXPECT_EQ(inner->geometry(), QRect(259, 1, 40, 78));
    form.ClientWidth = 200;
    EXPECT_EQ(inner->geometry(), QRect(159, 1, 40, 78));
    outer->Height = 50;
    EXPECT_EQ(outer->geometry(), QRect(0, 150, 200, 50));
    EXPECT_EQ(inner->geometry(), QRect(159, 1, 40, 48));

    form.Show();
    form.ClientHeight = 100;
    form.ClientWidth = 250;
    EXPECT_EQ(outer->geometry(), QRect(0, 50, 250, 50));
    EXPECT_EQ(inner->geometry(), QRect(209, 1, 40, 48));
    outer->Align = vcl::alNone;
    outer->resize(150, 60);
    EXPECT_EQ(inner->geometry(), QRect(109, 1, 40, 58));
}

// A window's bounds are its frame's place and the outer size the designer measured, all four
// at once as one at a time; the client area is what the frame and the menu bar leave.
TEST(Form, SetBoundsPlacesTheFrameAndSizesItAsDesigned) {
    struct Case {
        vcl::TFormBorderStyle border;
        bool menu;
        QSize client;
    };
    for (const Case& c :
         {Case{vcl::bsSizeable, false, {292, 173}}, Case{vcl::bsSingle, false, {294, 175}},
          Case{vcl::bsNone, false, {300, 200}}, Case{vcl::bsSizeable, true, {292, 154}}}) {
        vcl::TForm one("One"), each("Each");
        for (vcl::TForm* form : {&one, &each}) {
            form->BorderStyle = c.border;
            if (c.menu)
                new vcl::TMainMenu(form, "MainMenu1");
        }
        one.SetBounds(10, 20, 300, 200);
        each.Left = 10;
        each.Top = 20;
        each.Width = 300;
        each.Height = 200;
        for (vcl::TForm* form : {&one, &each}) {
            EXPECT_EQ(QRect(form->Left, form->Top, form->Width, form->Height),
                      QRect(10, 20, 300, 200))
                << form->objectName().toStdString() << " " << c.border << " " << c.menu;
            EXPECT_EQ(QSize(form->ClientWidth, form->ClientHeight), c.client);
            EXPECT_EQ(form->ClientArea()->size(), c.client);
        }
    }
}

// The tab order of a window as Tab goes round it from the control given.
std::vector<std::string> tabbedFrom(QWidget* first) {
    first->setFocus();
    std::vector<std::string> order;
    for (QWidget* w = first; order.size() < 20;) {
        order.push_back(w->objectName().toStdString());
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (w == first)
            return order;
    }
    return order; // going round without coming back
}

// TabOrder is a control's place among those of its parent that Tab reaches, a panel taking
// the place of the controls inside it; set, the control moves there.
TEST(Controls, TabOrderPlacesAControlAmongThoseOfItsParent) {
    struct Case {
        const char* control;
        int order;
        std::vector<std::string> tabbed;
        std::vector<int> orders; // A, B, Panel, C, D, E
    };
    const Case cases[] = {
        {"", 0, {"A", "B", "C", "D", "E"}, {0, 1, 2, 0, 1, 3}},
        {"E", 0, {"E", "A", "B", "C", "D"}, {1, 2, 3, 0, 1, 0}},
        {"A", 3, {"B", "C", "D", "E", "A"}, {3, 0, 1, 0, 1, 2}},
        {"A", 99, {"B", "C", "D", "E", "A"}, {3, 0, 1, 0, 1, 2}},
        {"E", 1, {"A", "E", "B", "C", "D"}, {0, 2, 3, 0, 1, 1}},
        {"Panel", 0, {"C", "D", "A", "B", "E"}, {1, 2, 0, 0, 1, 3}},
        {"Panel", 3, {"A", "B", "E", "C", "D"}, {0, 1, 3, 0, 1, 2}},
        {"D", 0, {"A", "B", "D", "C", "E"}, {0, 1, 2, 1, 0, 3}},
        {"A", 0, {"A", "B", "C", "D", "E"}, {0, 1, 2, 0, 1, 3}},
    };
    for (const Case& c : cases) {
        vcl::TForm form("Form");
        form.ClientWidth = 300;
        form.ClientHeight = 200;
        std::map<std::string, vcl::TControl*> made;
        made["A"] = new vcl::TEdit(&form, "A");
        made["B"] = new vcl::TEdit(&form, "B");
        auto* panel = new vcl::TPanel(&form, "Panel");
        made["Panel"] = panel;
        made["C"] = new vcl::TEdit(panel, "C");
        made["D"] = new vcl::TButton(panel, "D");
        auto* label = new vcl::TLabel(&form, "Label");
        made["E"] = new vcl::TEdit(&form, "E");
        if (*c.control)
            made[c.control]->TabOrder = c.order;

        std::vector<int> orders;
        for (const char* name : {"A", "B", "Panel", "C", "D", "E"})
            orders.push_back(made[name]->TabOrder);
        EXPECT_EQ(orders, c.orders) << c.control << " " << c.order;
        EXPECT_EQ(label->TabOrder, -1);
        // The first one has the focus once the window is shown.
        made[c.tabbed.front()]->SetFocus();
        form.Show();
        QApplication::setActiveWindow(&form);
        EXPECT_EQ(QApplication::focusWidget(), made[c.tabbed.front()]->widget());
        EXPECT_EQ(tabbedFrom(made[c.tabbed.front()]->widget()), c.tabbed)
            << c.control << " " << c.order;
    }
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

TEST(Button, EnterAndSpacePressItWhenItHasTheFocus) {
    QWidget window;
    vcl::TButton button(&window, "Button1");
    auto* edit = new QLineEdit(&window);
    int pressed = 0;
    button.OnClick = [&](vcl::TObject*) { ++pressed; };
    window.show();
    QApplication::setActiveWindow(&window);
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
    };
    for (const Key& k : {Key{Qt::Key_Return, {}, 1}, Key{Qt::Key_Enter, Qt::KeypadModifier, 1},
                         Key{Qt::Key_Space, {}, 1}, Key{Qt::Key_Return, Qt::ControlModifier, 0},
                         Key{Qt::Key_Escape, {}, 0}, Key{Qt::Key_A, {}, 0}}) {
        pressed = 0;
        button.setFocus();
        QTest::keyClick(&button, k.key, k.modifiers);
        EXPECT_EQ(pressed, k.presses) << QKeySequence(k.key | k.modifiers).toString().toStdString();
    }
    // Not the default button: Enter in another control leaves it alone.
    pressed = 0;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(pressed, 0);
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

TEST(ToolBar, AShortCutPressesTheButtonFromAnywhereInItsWindow) {
    vcl::TForm form("Form1");
    vcl::TToolBar* bar = new vcl::TToolBar(&form, "ToolBar1");
    auto* open = new vcl::TToolButton(bar, "ToolButton1");
    auto* help = new vcl::TToolButton(bar, "ToolButton4");
    auto* off = new vcl::TToolButton(bar, "ToolButton11");
    open->ShortCut = "Ctrl+O";
    help->ShortCut = "F1";
    off->ShortCut = "Ctrl+I";
    off->Enabled = false;
    EXPECT_EQ(open->ShortCut.get(), "Ctrl+O");
    EXPECT_EQ(bar->buttons().front()->ShortCut.get(), "Ctrl+O");
    std::vector<std::string> pressed;
    for (vcl::TToolButton* b : {open, help, off})
        b->OnClick = [&pressed, b](vcl::TObject*) { pressed.push_back(b->Name()); };
    auto* edit = new QLineEdit(vcl::containerOf(&form));
    form.Show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_F1);
    QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_O); // the letter alone is typed
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return pressed.size() >= 2 && testing_support::buttonsUp(&form); }));
    EXPECT_THAT(pressed, ElementsAre("ToolButton1", "ToolButton4"));
    EXPECT_EQ(edit->text(), "o");
    EXPECT_TRUE(edit->hasFocus());
}

// A bar with a menu of three items and an item that acts on the bar itself.
class Menu : public testing::Test {
protected:
    Menu() {
        find->Caption = "Искать";
        tags->Caption = "Тегов";
        css->Caption = "CSS";
        cs->Caption = "Cs & co";
        act->Caption = "Вставить";
        form.ClientWidth = 300;
        form.ClientHeight = 100;
    }

    vcl::TForm form{"Form"};
    vcl::TMainMenu* menu = new vcl::TMainMenu(&form, "MainMenu1");
    vcl::TMenuItem* find = new vcl::TMenuItem(menu, "N1");
    vcl::TMenuItem* tags = new vcl::TMenuItem(find, "N2");
    vcl::TMenuItem* css = new vcl::TMenuItem(find, "CSS1");
    vcl::TMenuItem* cs = new vcl::TMenuItem(find, "X1");
    vcl::TMenuItem* act = new vcl::TMenuItem(menu, "N8");
};

TEST_F(Menu, LettersAreGivenPerMenuAndBarItemsAct) {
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

    form.Show();
    EXPECT_EQ(form.ClientArea()->size(), QSize(300, 100));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(act).center());
    EXPECT_EQ(acted, 1);
}

TEST_F(Menu, F10TakesTheKeyboardIntoTheBarAsAltDoes) {
    std::vector<std::string> chosen;
    for (vcl::TMenuItem* item : {tags, css, act})
        item->OnClick = [&chosen, item](vcl::TObject*) {
            chosen.push_back(item->objectName().toStdString());
        };
    auto* edit = new QLineEdit(vcl::containerOf(&form));
    form.Show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();

    // F10 highlights the first item without opening it; F10 again goes back.
    QTest::keyClick(edit, Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), menu);
    EXPECT_EQ(menu->activeAction(), find);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(menu, Qt::Key_F10);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(menu->activeAction(), nullptr);

    // F10, Down opens the first menu; its accelerator letter chooses there.
    QTest::keyClick(edit, Qt::Key_F10);
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(QApplication::activePopupWidget(), find->submenu());
    QTest::keyClick(find->submenu(), Qt::Key_C);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Right to an item on the bar, Enter acts.
    QTest::keyClick(edit, Qt::Key_F10);
    QTest::keyClick(menu, Qt::Key_Right);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_THAT(chosen, ElementsAre("CSS1", "N8"));
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->text(), "");
}

TEST(Timer, TicksThroughTheDispatchPointAtItsInterval) {
    ErrorBoxes boxes;
    auto shortened = vcl::TTimer::intervalSeam.replace(
        [](const vcl::TTimer&, int designed) { return designed / 100; });
    QObject owner;
    vcl::TTimer timer(&owner, "Timer1");
    timer.Interval = 5000;
    int ticks = 0;
    std::vector<qint64> at; // ms after the count started
    QElapsedTimer started;
    started.start();
    timer.OnTimer = [&](vcl::TObject*) {
        ++ticks;
        at.push_back(started.elapsed());
        throw core::EFOpenError("tick");
    };
    EXPECT_EQ(timer.Interval.get(), 5000);
    EXPECT_EQ(timer.effectiveInterval(), 50);
    // Every tick raises its box; a precise timer never ticks early, so the second comes no
    // sooner than two intervals on (the designed 5000 ms would not come within the wait).
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
    EXPECT_EQ(boxes.texts, std::vector<std::string>(static_cast<std::size_t>(ticks), "tick."));
    EXPECT_GE(at[0], 50);
    EXPECT_GE(at[1], 100);
}

class FileDialog : public testing::Test {
protected:
    Folder folder;
};

TEST_F(FileDialog, RemembersTheConfirmedNameAndMovesTheCurrentDirectory) {
    QDir().mkpath(QString::fromStdString(folder.file("sub")));
    vcl::TOpenDialog dialog(nullptr, "OpenDialog1");
    std::vector<std::string> offered;
    std::optional<std::string> answer = folder.file("sub/page.htm");
    auto answering = vcl::TFileDialog::answerSeam.replace([&](const vcl::TFileDialog& d) {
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

TEST_F(FileDialog, WithNoNameToOfferItStartsInTheCurrentFolderOfTheMoment) {
    for (const char* sub : {"first", "second", "kept"})
        QDir().mkpath(QString::fromStdString(folder.file(sub)));
    vcl::TOpenDialog dialog(nullptr, "OpenDialog1");
    dialog.Filter = "*.htm|*.htm";
    auto startsIn = [&dialog] {
        QString shown;
        QTimer::singleShot(50, [&shown] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            shown = d->directory().absolutePath();
            d->reject();
        });
        EXPECT_FALSE(dialog.Execute());
        return shown.toStdString();
    };
    QDir::setCurrent(QString::fromStdString(folder.file("first")));
    EXPECT_EQ(startsIn(), folder.file("first"));
    // Qt's own dialogs remember the folder last shown; this one follows the process.
    QDir::setCurrent(QString::fromStdString(folder.file("second")));
    EXPECT_EQ(startsIn(), folder.file("second"));
    // With a name to offer it starts where that file is.
    dialog.FileName = folder.file("kept/page.htm");
    EXPECT_EQ(startsIn(), folder.file("kept"));
}

// Until a folder is chosen the process is still in the library it started in, where a page
// saved would go with the library; there the dialog starts in the documents folder instead.
TEST_F(FileDialog, UntilAFolderIsChosenItStartsInTheDocumentsFolderElseAtHome) {
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    const std::string mine = folder.file("home"), documents = folder.file("home/Мои документы");
    QDir().mkpath(QString::fromStdString(folder.file("library")));
    QDir().mkpath(QString::fromStdString(folder.file("pages")));
    QDir().mkpath(QString::fromStdString(folder.file("home/.config")));
    folder.write("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Мои документы\"\n");
    qputenv("HOME", QByteArray::fromStdString(mine));
    qunsetenv("XDG_CONFIG_HOME");
    QDir::setCurrent(QString::fromStdString(folder.file("library")));
    vcl::TOpenDialog dialog(nullptr, "OpenDialog1");

    EXPECT_EQ(dialog.StartFolder(), mine) << "no documents folder yet";
    QDir().mkpath(QString::fromStdString(documents));
    EXPECT_EQ(dialog.StartFolder(), documents);
    // A file confirmed elsewhere (or a folder opened in the folder list) moves the process.
    QDir::setCurrent(QString::fromStdString(folder.file("pages")));
    EXPECT_EQ(dialog.StartFolder(), folder.file("pages"));

    qputenv("HOME", home);
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}

TEST_F(FileDialog, TheRealDialogListsHtmInAnyCaseAndTakesANameAsTyped) {
    folder.write("a.htm", "");
    folder.write("B.HTM", "");
    folder.write("c.txt", "");
    // Made elsewhere, so that the folder is one the user went to and the dialog starts there.
    QDir::setCurrent("/");
    vcl::TSaveDialog dialog(nullptr, "SaveDialog1");
    QDir::setCurrent(QString::fromStdString(folder.path()));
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
