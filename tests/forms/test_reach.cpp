#include "ReferenceWindows.h"

#include <forms/LibrarySearch.h>

#include <QAccessible>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>

#include <gmock/gmock.h>

#include <iostream>
#include <map>

using testing::HasSubstr;

namespace {

using Reach = testing_support::ReferenceWindows;

std::string nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
}

// Where each control of a window lies, in its parent.
std::map<QWidget*, QRect> placesIn(vcl::TForm* form) {
    std::map<QWidget*, QRect> out;
    for (QWidget* w : form->ClientArea()->findChildren<QWidget*>())
        if (dynamic_cast<vcl::TControl*>(w))
            out[w] = w->geometry();
    return out;
}

// Each window as it opens on the screen it is placed on. One that fits keeps every control
// where it was designed; one that had to be shrunk keeps every control and every scroll bar
// inside it. Run once as it is and once more at a scale factor of 2, where the editor window
// and the DHTML window are among those shrunk (the lines "shrunk NAME" say which).
TEST_F(Reach, EveryControlOfAShrunkWindowStaysInsideIt) {
    start();
    librarySearch::show(core::search::Part::Tags);
    TagSearch->Hide();
    const std::initializer_list<vcl::TForm*> forms = {Form1, Form2, Form3,    Form4,
                                                      Form5, Form6, TagSearch};
    std::map<vcl::TForm*, QSize> designed;
    std::map<vcl::TForm*, std::map<QWidget*, QRect>> before;
    for (vcl::TForm* form : forms) {
        designed[form] = form->ClientArea()->size();
        before[form] = placesIn(form);
    }
    Form1->Show(); // the splash first, and then the editor window
    for (vcl::TForm* form : forms) {
        SCOPED_TRACE(nameOf(form));
        form->Show();
        if (form->ClientArea()->size() == designed[form]) {
            EXPECT_EQ(placesIn(form), before[form]);
            continue;
        }
        std::cout << "shrunk " << nameOf(form) << std::endl;
        QWidget* client = form->ClientArea();
        for (const auto& [control, place] : placesIn(form)) {
            if (control->isHidden() || control->size().isEmpty())
                continue;
            const QRect inWindow(control->mapTo(client, QPoint(0, 0)), control->size());
            EXPECT_TRUE(client->rect().contains(inWindow)) << nameOf(control);
            EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()))
                << nameOf(control) << " in " << nameOf(control->parentWidget());
        }
        for (QScrollBar* bar : client->findChildren<QScrollBar*>()) {
            if (!bar->isVisibleTo(form))
                continue;
            const QRect inWindow(bar->mapTo(client, QPoint(0, 0)), bar->size());
            EXPECT_TRUE(client->rect().contains(inWindow))
                << nameOf(bar->parentWidget()->parentWidget());
        }
    }
    // The buttons end before the folder list, which lies over the end of the toolbar, and a
    // caption cut short is read whole.
    const QRect folders(Form1->DirectoryListBox1->mapTo(Form1, QPoint(0, 0)),
                        Form1->DirectoryListBox1->size());
    for (vcl::TToolButton* button : Form1->ToolBar1->buttons()) {
        const QRect place(button->mapTo(Form1, QPoint(0, 0)), button->size());
        EXPECT_FALSE(place.intersects(folders)) << nameOf(button);
        if (button->Style == vcl::tbsButton) {
            EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                      QString::fromStdString(button->Caption));
        }
    }
}

TEST(ReachScaled, AtScaleTwoTheShrunkWindowsKeepEveryControlInside) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Reach.EveryControlOfAShrunkWindowStaysInsideIt"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string out = child.readAllStandardOutput().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_THAT(out, HasSubstr("[  PASSED  ] 1 test"));
    EXPECT_THAT(out, HasSubstr("shrunk Form1\n"));
    EXPECT_THAT(out, HasSubstr("shrunk Form3\n"));
}

// Started in its library, as the menu entry starts it, the program's dialogs start in the
// documents folder until a folder is chosen; a page saved there stays the user's.
TEST_F(Reach, TheDialogsStartInTheDocumentsFolderUntilAFolderIsChosen) {
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    QDir().mkpath(QString::fromStdString(folder.file("home/Documents")));
    QDir().mkpath(QString::fromStdString(folder.file("pages")));
    qputenv("HOME", QByteArray::fromStdString(folder.file("home")));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder.file("home/.config")));
    std::vector<std::string> startsIn;
    auto recording = vcl::TFileDialog::answerSeam.replace(
        [&](const vcl::TFileDialog& d) -> std::optional<std::string> {
            startsIn.push_back(d.StartFolder());
            return startsIn.size() == 1 ? std::optional(folder.file("pages/new.htm"))
                                        : std::nullopt;
        });
    startShown();
    click(Form1->ToolButton2);
    click(Form1->ToolButton1);
    EXPECT_EQ(startsIn,
              (std::vector<std::string>{folder.file("home/Documents"), folder.file("pages")}));
    EXPECT_TRUE(folder.exists("pages/new.htm"));
    qputenv("HOME", home);
    config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
}

} // namespace
