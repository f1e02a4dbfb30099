#include "Program.h"

#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <gmock/gmock.h>

using testing::ElementsAre;

namespace {

using Startup = testing_support::Program;

TEST_F(Startup, InAnEmptyFolderReportsTheTagListThenShowsTheSplashThenTheEditor) {
    start();
    const std::string open = "Cannot open file " + base();
    EXPECT_THAT(boxes.texts, ElementsAre(open + "\\Теги.txt.", open + "\\CSS.txt.",
                                         open + "\\help.txt.", open + "\\Тег.txt."));
    EXPECT_THAT(boxes.captions, testing::Each(vcl::processTitle()));

    // All seven exist, hidden, the editor window first and main.
    for (vcl::TForm* form :
         std::initializer_list<vcl::TForm*>{Form1, Form2, Form3, Form4, Form5, Form6, Logo}) {
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isHidden()) << form->objectName().toStdString();
    }
    EXPECT_EQ(app_->MainForm(), Form1);

    bool splashAlone = false, splashBeforeEditor = true, editorAfterSplash = false;
    QWidget* focus = nullptr;
    std::string typed;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (Logo->isVisible() && !Form1->isVisible())
            splashAlone = true;
        if (Form1->isVisible()) {
            poll.stop();
            splashBeforeEditor = splashAlone;
            editorAfterSplash = !Logo->isVisible();
            QApplication::setActiveWindow(Form1);
            focus = QApplication::focusWidget();
            if (focus)
                testing_support::type(focus, "x");
            typed = Form1->Memo1->Text;
            Form1->Close();
        }
    });
    poll.start();
    app_->Run();
    EXPECT_TRUE(splashAlone);
    EXPECT_TRUE(splashBeforeEditor);
    EXPECT_TRUE(editorAfterSplash);
    EXPECT_TRUE(app_->Terminated.get());
    EXPECT_EQ(Form1->ListBox1->Items->Count, 0);
    // The focus starts in the tag description pane, not the editor pane.
    EXPECT_EQ(focus, Form1->Memo1);
    EXPECT_THAT(typed, testing::StartsWith("x"));
    EXPECT_EQ(Form1->Memo2->Text.get(), "");
}

TEST_F(Startup, TheBaseDirectoryIsTheFolderStartedIn) {
    library("Теги.txt", "a\r\nb");
    start();
    EXPECT_THAT(boxes.texts, testing::Not(testing::Contains(testing::HasSubstr("Теги"))));
    EXPECT_EQ(Form1->Label1->Caption.get(), base());
    EXPECT_EQ(Form1->ListBox1->Items->Count, 2);
    EXPECT_EQ(Form1->ListBox1->ItemIndex, -1);
}

TEST_F(Startup, AtTheRootThePathsHoldADoubledSeparator) {
    QDir::setCurrent("/");
    start();
    EXPECT_EQ(Form1->Label1->Caption.get(), "/");
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.front(), "Cannot open file /\\Теги.txt.");
}

TEST_F(Startup, InADeletedFolderTheBaseDirectoryIsStillItsPath) {
    const std::string gone = folder.file("gone");
    QDir().mkpath(QString::fromStdString(gone));
    QDir::setCurrent(QString::fromStdString(gone));
    QDir().rmdir(QString::fromStdString(gone));
    start();
    EXPECT_EQ(Form1->Label1->Caption.get(), gone);
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_EQ(boxes.texts.front(), "Cannot open file " + gone + "\\Теги.txt.");
}

TEST_F(Startup, WindowsHaveTheirDesignedPlaceSizeAndBorder) {
    start();
    struct Row {
        vcl::TForm* form;
        const char* caption;
        QPoint place;
        QSize client;
        vcl::TFormBorderStyle border;
    };
    for (const Row& r : {Row{Form1, "Тегоплёт v1.5", {9, 72}, {1014, 591}, vcl::bsSizeable},
                         Row{Form2, "CSS", {362, 183}, {497, 210}, vcl::bsSingle},
                         Row{Form3, "DHTML", {192, 129}, {699, 481}, vcl::bsSizeable},
                         Row{Form4, "Помощь", {192, 133}, {479, 255}, vcl::bsSizeable},
                         Row{Form5, "Form5", {190, 171}, {688, 453}, vcl::bsSizeable},
                         Row{Form6, "Form6", {156, 217}, {688, 453}, vcl::bsSizeable}}) {
        SCOPED_TRACE(r.caption);
        EXPECT_EQ(r.form->windowTitle().toStdString(), r.caption);
        EXPECT_EQ(r.form->pos(), r.place);
        EXPECT_EQ(r.form->ClientArea()->size(), r.client);
        EXPECT_EQ(r.form->BorderStyle.get(), r.border);
    }
    EXPECT_EQ(Form1->Width.get(), 1022);
    EXPECT_EQ(Form1->Height.get(), 637);
    EXPECT_EQ(Form2->minimumSize(), Form2->maximumSize());
}

// Each window opens inside the screen it is placed on: as designed where that fits, else
// moved in and, if need be, shrunk. Run once as it is and once more at a scale factor of 2.
TEST_F(Startup, EveryWindowOpensInsideItsScreen) {
    start();
    struct Row {
        vcl::TForm* form;
        QPoint place;
        QSize client;
    };
    const Row rows[] = {{Form1, {9, 72}, {1014, 591}},   {Form2, {362, 183}, {497, 210}},
                        {Form3, {192, 129}, {699, 481}}, {Form4, {192, 133}, {479, 255}},
                        {Form5, {190, 171}, {688, 453}}, {Form6, {156, 217}, {688, 453}},
                        {Logo, {0, 0}, {396, 177}}};
    Form1->Show(); // the splash first, centred, and then the editor window
    for (const Row& r : rows) {
        SCOPED_TRACE(r.form->objectName().toStdString());
        r.form->Show();
        // The frame as designed: the outer size less the client area, the menu bar aside.
        const QSize frame(r.form->Width - r.form->ClientWidth,
                          r.form->Height - r.form->ClientHeight - (r.form == Form1 ? 19 : 0));
        const QRect area = r.form->screen()->availableGeometry();
        const QRect opened(r.form->pos(), r.form->size() + frame);
        EXPECT_TRUE(area.contains(opened)) << "opened " << opened.x() << "," << opened.y() << " "
                                           << opened.width() << "x" << opened.height();
        const QRect designed(r.place,
                             r.client + QSize(0, r.form->height() - r.form->ClientHeight) + frame);
        if (r.form != Logo && area.contains(designed)) {
            EXPECT_EQ(r.form->pos(), r.place);
            EXPECT_EQ(r.form->ClientArea()->size(), r.client);
        }
        if (!area.contains(designed)) {
            // What does not fit is shrunk only as far as the screen needs.
            EXPECT_EQ(r.form->ClientArea()->width(),
                      std::min(r.client.width(), area.width() - frame.width()));
        }
    }
}

TEST(StartupScaled, AtScaleTwoEveryWindowStillOpensInsideItsScreen) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "2");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=Startup.EveryWindowOpensInsideItsScreen"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

TEST_F(Startup, ClosingAnotherWindowHidesItAndKeepsItsState) {
    startShown();
    Form4->Show();
    Form4->move(300, 300);
    Form4->Close();
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_FALSE(app_->Terminated.get());
    EXPECT_TRUE(Form1->isVisible());
    Form4->Show();
    EXPECT_EQ(Form4->pos(), QPoint(300, 300));
    EXPECT_EQ(Form4->windowTitle(), "Помощь");
}

// Text set by the program, not typed, is no change of the user's: no question.
TEST_F(Startup, ClosingTheEditorWindowEndsTheProgram) {
    startShown();
    Form1->Memo2->Lines->Text = "set, not typed";
    QTimer::singleShot(0, [] { Form1->Close(); });
    app_->Run();
    EXPECT_TRUE(app_->Terminated.get());
    EXPECT_EQ(boxes.texts.size(), 4u); // those of the empty folder's start, nothing more
}

} // namespace
