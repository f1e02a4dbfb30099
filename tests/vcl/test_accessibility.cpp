#include "Support.h"

#include <vcl/Form.h>
#include <vcl/ListBox.h>
#include <vcl/Panel.h>
#include <vcl/ToolBar.h>

#include <core/Cp1251.h>

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <gmock/gmock.h>

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::accessible;
using testing_support::ErrorBoxes;
using testing_support::Folder;

namespace {

// A list box as a screen reader sees it, in a window of its own.
class ListAccessibility : public testing::Test {
protected:
    ListAccessibility() {
        window.ClientWidth = 300;
        window.ClientHeight = 200;
        list = new vcl::TListBox(&window, "ListBox1");
        list->SetBounds(0, 0, 273, 169);
        list->AccessibleName = "Теги";
        list->OnClick = [this](vcl::TObject*) { picks.push_back(list->ItemIndex); };
        window.Show();
        QApplication::setActiveWindow(&window);
    }

    void fill(const std::string& utf8) {
        folder.write("list.txt", core::cp1251::encodeFromUtf8(utf8));
        list->Items->LoadFromFile(folder.file("list.txt"));
    }
    QAccessibleInterface* iface() const { return accessible(list); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < iface()->childCount(); ++i)
            out.push_back(iface()->child(i)->text(QAccessible::Name).toStdString());
        return out;
    }

    Folder folder;
    vcl::TForm window{"Window"};
    vcl::TListBox* list;
    std::vector<int> picks;
};

TEST_F(ListAccessibility, IsAListWithOneNamedItemPerEntry) {
    fill("a\r\nтег\r\n\r\na");
    QAccessibleInterface* i = iface();
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->role(), QAccessible::List);
    EXPECT_EQ(i->text(QAccessible::Name), "Теги");
    EXPECT_THAT(names(), ElementsAre("a", "тег", "", "a"));
    for (int row = 0; row < 4; ++row) {
        QAccessibleInterface* item = i->child(row);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), i);
        EXPECT_EQ(i->indexOfChild(item), row);
        EXPECT_EQ(item->childCount(), 0);
        EXPECT_EQ(item->tableCellInterface()->rowIndex(), row);
        EXPECT_TRUE(item->state().selectable);
    }
    EXPECT_EQ(i->child(4), nullptr);
    EXPECT_EQ(i->child(-1), nullptr);
    EXPECT_EQ(i->tableInterface()->rowCount(), 4);
    EXPECT_EQ(i->tableInterface()->columnCount(), 1);

    // A refill is seen at once, a shorter list included.
    fill("x\r\ny");
    EXPECT_THAT(names(), ElementsAre("x", "y"));
    fill("");
    EXPECT_EQ(i->childCount(), 0);
}

TEST_F(ListAccessibility, TheSelectionIsReadAndSetAsAUserPickWould) {
    fill("a\r\nb\r\nc");
    QAccessibleTableInterface* table = iface()->tableInterface();
    EXPECT_THAT(table->selectedRows(), IsEmpty());
    EXPECT_EQ(table->selectedCellCount(), 0);

    EXPECT_TRUE(table->selectRow(1));
    EXPECT_EQ(list->ItemIndex, 1);
    EXPECT_TRUE(table->isRowSelected(1));
    EXPECT_THAT(table->selectedRows(), ElementsAre(1));
    EXPECT_TRUE(iface()->child(1)->state().selected);
    EXPECT_FALSE(iface()->child(0)->state().selected);
    EXPECT_EQ(table->selectedCells().value(0), iface()->child(1));
    // The pick is reported once the client's call has returned.
    EXPECT_THAT(picks, IsEmpty());
    QCoreApplication::processEvents();
    EXPECT_THAT(picks, ElementsAre(1));

    // A list box keeps one entry selected; rows outside the list are refused.
    EXPECT_FALSE(table->unselectRow(1));
    EXPECT_FALSE(table->selectRow(3));
    EXPECT_FALSE(table->selectRow(-1));
    EXPECT_EQ(list->ItemIndex, 1);

    // An entry's own actions pick it; taking the focus moves the list's focus there too.
    QAccessibleActionInterface* actions = iface()->child(2)->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_THAT(actions->actionNames(), ElementsAre(QAccessibleActionInterface::pressAction(),
                                                    QAccessibleActionInterface::setFocusAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    iface()->child(0)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCoreApplication::processEvents();
    EXPECT_THAT(picks, ElementsAre(1, 2, 0));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(iface()->focusChild(), iface()->child(0));
    EXPECT_TRUE(iface()->child(0)->state().focused);
    EXPECT_FALSE(iface()->child(2)->state().focused);

    // A greyed list takes no pick.
    list->Enabled = false;
    EXPECT_FALSE(table->selectRow(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(picks.size(), 3u);
}

TEST_F(ListAccessibility, AHandlerFailureFromAClientPickIsShownInTheErrorBox) {
    ErrorBoxes boxes;
    fill("a");
    list->OnClick = [](vcl::TObject*) { throw core::EFOpenError("Cannot open file x"); };
    iface()->tableInterface()->selectRow(0);
    QCoreApplication::processEvents();
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot open file x."));
}

TEST_F(ListAccessibility, KeyboardFocusAndPlaceOnScreenAreReported) {
    fill("a\r\nb\r\nc");
    // Coming in with nothing selected, the focus is on the entry that Down then selects.
    auto* before = new QLineEdit(vcl::containerOf(&window));
    before->move(0, 180);
    before->show();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(iface()->focusChild(), iface()->child(0));
    EXPECT_EQ(list->ItemIndex, -1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(iface()->focusChild(), iface()->child(0));
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(iface()->focusChild(), iface()->child(1));
    EXPECT_TRUE(iface()->child(1)->state().focused);
    EXPECT_EQ(picks, (std::vector<int>{0, 1}));

    // An entry's rectangle is where it is drawn, and a point there finds it.
    QRect drawn = list->visualRect(list->model()->index(2, 0));
    QRect reported = iface()->child(2)->rect();
    EXPECT_EQ(reported.size(), drawn.size());
    EXPECT_EQ(reported.topLeft(), list->viewport()->mapToGlobal(drawn.topLeft()));
    EXPECT_EQ(iface()->childAt(reported.center().x(), reported.center().y()), iface()->child(2));
    QPoint below = list->viewport()->mapToGlobal(QPoint(5, 160));
    EXPECT_EQ(iface()->childAt(below.x(), below.y()), nullptr);
}

TEST_F(ListAccessibility, HundredThousandEntriesAreReachedOneByOne) {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "tag" + std::to_string(i) + "\r\n";
    fill(text);
    QAccessibleInterface* i = iface();
    EXPECT_EQ(i->childCount(), 100000);
    QAccessibleInterface* last = i->child(99999);
    EXPECT_EQ(last->text(QAccessible::Name), "tag99999");
    EXPECT_TRUE(last->state().offscreen);
    EXPECT_FALSE(i->child(0)->state().offscreen);
    EXPECT_TRUE(i->tableInterface()->selectRow(99999));
    QCoreApplication::processEvents();
    EXPECT_THAT(picks, ElementsAre(99999));
    EXPECT_FALSE(last->state().offscreen); // scrolled to
}

TEST(ControlAccessibility, WindowsPanelsAndToolbarsReportTheirRole) {
    vcl::TForm form("Form1");
    form.Caption = "Тегоплёт v1.5";
    auto* panel = new vcl::TPanel(&form, "Panel1");
    panel->AccessibleName = "Справочник тегов";
    auto* bar = new vcl::TToolBar(&form, "ToolBar1");
    auto* open = new vcl::TToolButton(bar, "ToolButton1");
    open->Caption = "Открыть";
    open->ShortCut = "Ctrl+O";
    auto* gap = new vcl::TToolButton(bar, "ToolButton3");
    auto* off = new vcl::TToolButton(bar, "ToolButton11");
    off->Caption = "Об.Мод.IE";
    off->Enabled = false;
    // The style is set after a screen reader may have asked for the button.
    EXPECT_EQ(accessible(gap)->role(), QAccessible::PushButton);
    gap->Style = vcl::tbsSeparator;

    struct Row {
        QObject* object;
        QAccessible::Role role;
        QString name;
        QStringList actions;
    };
    const QString press = QAccessibleActionInterface::pressAction();
    for (const Row& r : {Row{&form, QAccessible::Window, "Тегоплёт v1.5", {}},
                         Row{panel, QAccessible::Pane, "Справочник тегов", {}},
                         Row{bar, QAccessible::ToolBar, "", {}},
                         Row{open, QAccessible::PushButton, "Открыть", {press}},
                         Row{gap, QAccessible::Separator, "", {}},
                         Row{off, QAccessible::PushButton, "Об.Мод.IE", {}}}) {
        SCOPED_TRACE(r.object->objectName().toStdString());
        QAccessibleInterface* i = accessible(r.object);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), r.role);
        EXPECT_EQ(i->text(QAccessible::Name), r.name);
        if (r.object->inherits("vcl::TToolButton")) {
            EXPECT_EQ(i->actionInterface()->actionNames(), r.actions);
        }
    }
    EXPECT_EQ(accessible(open)->actionInterface()->keyBindingsForAction(press),
              QStringList{QKeySequence("Ctrl+O").toString(QKeySequence::NativeText)});

    // A client's press is a press of the button.
    int clicks = 0;
    open->OnClick = [&](vcl::TObject*) { ++clicks; };
    off->OnClick = [&](vcl::TObject*) { ++clicks; };
    accessible(open)->actionInterface()->doAction(press);
    accessible(off)->actionInterface()->doAction(press);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks >= 1 && testing_support::buttonsUp(&form); }));
    EXPECT_EQ(clicks, 1);
}

} // namespace
