#include "Program.h"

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
    for (vcl::TForm* form : std::initializer_list<vcl::TForm*>{Form1, Form2, Form3, Form4, Form5,
                                                                Form6, Logo}) {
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
