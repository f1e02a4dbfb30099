#include "Support.h"

#include <vcl/Form.h>
#include <vcl/Label.h>

#include <core/Messages.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>

#include <stdexcept>

using testing::ElementsAre;
using testing_support::ErrorBoxes;

namespace {

// A form that notes what its own construction could see.
class Probe : public vcl::TForm {
public:
    Probe();
    vcl::TLabel* Label1;
    bool reachedWhileBuilt = false;
    bool reachedAtCreate = false;
    std::string captionAtCreate;
};
Probe* ProbeForm = nullptr;

Probe::Probe() : vcl::TForm("ProbeForm") {
    reachedWhileBuilt = ProbeForm != nullptr;
    Label1 = new vcl::TLabel(this, "Label1");
    Label1->Caption = "designed";
    OnCreate = [this](vcl::TObject*) {
        reachedAtCreate = ProbeForm == this;
        captionAtCreate = Label1->Caption;
    };
}

class Failing : public vcl::TForm {
public:
    Failing() : vcl::TForm("Failing") { throw core::EFOpenError("Cannot open file x"); }
};
Failing* FailingForm = nullptr;

class Plain : public vcl::TForm {
public:
    Plain() : vcl::TForm("Plain") {}
};
Plain* MainForm = nullptr;
Plain* Other = nullptr;

TEST(Dispatch, ShowsEveryFailureInTheErrorBoxAndGoesOn) {
    ErrorBoxes boxes;
    vcl::dispatch([] { throw core::EFOpenError("Cannot open file C:\\a.txt"); });
    vcl::dispatch([] { throw core::EListError("List index out of bounds (-1)"); });
    vcl::dispatch([] { throw std::runtime_error("runtime"); });
    vcl::dispatch([] { throw 42; });
    vcl::dispatch([] {});
    EXPECT_THAT(boxes.texts,
                ElementsAre("Cannot open file C:\\a.txt.", "List index out of bounds (-1)",
                            "runtime.", "Unknown failure."));
    // The caption is the title of the running executable, vcl_tests, whose first letter keeps its
    // case.
    EXPECT_THAT(boxes.captions, testing::Each(std::string("vcl_tests")));
}

TEST(Dispatch, AnEventRunsItsHandlerWhereOneIsSetAndSaysWhetherItGotThrough) {
    ErrorBoxes boxes;
    QObject sender;
    vcl::TNotifyEvent unset;
    EXPECT_TRUE(vcl::raiseEvent(unset, &sender));
    std::vector<vcl::TObject*> senders;
    vcl::TNotifyEvent noted = [&](vcl::TObject* s) { senders.push_back(s); };
    EXPECT_TRUE(vcl::raiseEvent(noted, &sender));
    vcl::TNotifyEvent failing = [](vcl::TObject*) { throw core::EInOutError(5); };
    EXPECT_FALSE(vcl::raiseEvent(failing, &sender));
    // A handler's out-argument reaches the one who raised the event.
    vcl::TCloseQueryEvent refusing = [](vcl::TObject*, bool& canClose) { canClose = false; };
    bool canClose = true;
    EXPECT_TRUE(vcl::raiseEvent(refusing, &sender, canClose));
    EXPECT_FALSE(canClose);
    EXPECT_THAT(senders, ElementsAre(&sender));
    EXPECT_THAT(boxes.texts, ElementsAre("File access denied."));
}

TEST(Dispatch, TheRealBoxIsACriticalOneWithOneOkModalForTheProgram) {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    Qt::WindowModality modality = Qt::NonModal;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        modality = box->windowModality();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(box->standardButton(buttons.first()), QMessageBox::Ok);
        buttons.first()->click();
    });
    vcl::showException("Cannot open file <a>");
    EXPECT_EQ(title, "vcl_tests");
    EXPECT_EQ(text, "Cannot open file <a>.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(modality, Qt::ApplicationModal);
}

// A path far longer than a line wraps inside the box instead of running off its edge, so
// the start and the end of the message are both seen; and the message is the message, with
// nothing added to let it wrap, for a copy and for a screen reader alike.
TEST(Dispatch, ALongPathWrapsInsideTheBoxAndTheTextIsTheMessage) {
    for (std::size_t length : {20u, 200u, 3000u}) {
        const std::string path = "/library\\Data\\" + std::string(length, 'x') + ".txt";
        QString text, heard, copied;
        QRect screen, boxArea, labelArea;
        int lineHeight = 0, needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            text = box->text();
            heard = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
            // Selected with the mouse from its first character to its last, and copied.
            const QRect r = label->contentsRect();
            QTest::mousePress(label, Qt::LeftButton, {}, r.topLeft() + QPoint(0, 2));
            QTest::mouseMove(label, r.bottomRight() - QPoint(1, 1));
            QTest::mouseRelease(label, Qt::LeftButton, {}, r.bottomRight() - QPoint(1, 1));
            QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
            copied = QApplication::clipboard()->text();
            screen = box->screen()->availableGeometry();
            boxArea = box->geometry();
            labelArea = QRect(label->mapTo(box, QPoint(0, 0)), label->size());
            lineHeight = label->fontMetrics().height();
            needed = label->heightForWidth(label->width());
            box->buttons().first()->click();
        });
        vcl::showException("Cannot open file " + path);
        const QString message =
            QString::fromStdString(core::errorBoxText("Cannot open file " + path));
        EXPECT_EQ(text, message);
        EXPECT_EQ(heard, message);
        EXPECT_EQ(copied, message);
        // The box fits the screen, the label the box, and every line of the text the label.
        EXPECT_LE(boxArea.width(), screen.width());
        EXPECT_TRUE(QRect(QPoint(0, 0), boxArea.size()).contains(labelArea));
        EXPECT_GE(labelArea.height(), needed);
        if (length == 3000) {
            EXPECT_GT(labelArea.height(), 10 * lineHeight);
        }
    }
}

TEST(Application, TitleIsTakenFromTheExecutable) {
    vcl::TApplication app;
    EXPECT_EQ(app.Title.get(), "vcl_tests");
    EXPECT_EQ(vcl::Application, &app);
}

TEST(Application, QtsOwnTextsAreInRussian) {
    {
        vcl::TApplication app;
        QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Открыть"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    }
    QDialogButtonBox after(QDialogButtonBox::Cancel);
    EXPECT_EQ(after.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// No one reaches half a form: the reference is set once the form is built, before OnCreate.
TEST(Application, CreateFormSetsTheReferenceOnceBuiltAndRunsOnCreateLast) {
    ErrorBoxes boxes;
    {
        vcl::TApplication app;
        app.CreateForm(ProbeForm);
        ASSERT_NE(ProbeForm, nullptr);
        EXPECT_FALSE(ProbeForm->reachedWhileBuilt);
        EXPECT_TRUE(ProbeForm->reachedAtCreate);
        EXPECT_EQ(ProbeForm->captionAtCreate, "designed");
        EXPECT_EQ(app.MainForm(), ProbeForm);
        EXPECT_TRUE(ProbeForm->isHidden());
    }
    EXPECT_EQ(ProbeForm, nullptr);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST(Application, AFormThatFailsToBuildIsReportedAndItsReferenceEmptied) {
    ErrorBoxes boxes;
    vcl::TApplication app;
    app.CreateForm(FailingForm);
    EXPECT_EQ(FailingForm, nullptr);
    app.CreateForm(MainForm);
    EXPECT_EQ(app.MainForm(), MainForm);
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot open file x."));
}

class Forms : public testing::Test {
protected:
    Forms() {
        app.CreateForm(MainForm);
        app.CreateForm(Other);
    }
    ErrorBoxes boxes;
    vcl::TApplication app;
};

TEST_F(Forms, OnShowRunsBeforeTheWindowIsOnScreenAndOnlyWhenItWasHidden) {
    std::vector<bool> visibleInOnShow;
    Other->OnShow = [&](vcl::TObject*) { visibleInOnShow.push_back(Other->isVisible()); };
    Other->Show();
    Other->Show();
    Other->Close();
    Other->Show();
    EXPECT_THAT(visibleInOnShow, ElementsAre(false, false));
    EXPECT_TRUE(Other->isVisible());
}

TEST_F(Forms, AFailingOnShowIsReportedAndTheWindowStillComesUp) {
    Other->OnShow = [](vcl::TObject*) { throw core::EFOpenError("Cannot open file y"); };
    Other->Show();
    EXPECT_TRUE(Other->isVisible());
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot open file y."));
}

TEST_F(Forms, ClosingAnotherWindowHidesItAndKeepsIt) {
    auto* label = new vcl::TLabel(Other, "Label1");
    Other->Show();
    label->Caption = "typed";
    Other->Close();
    EXPECT_FALSE(Other->isVisible());
    EXPECT_FALSE(app.Terminated.get());
    Other->Show();
    EXPECT_EQ(label->Caption.get(), "typed");
}

TEST_F(Forms, ClosingTheMainWindowEndsTheEventLoop) {
    QTimer::singleShot(0, [] { MainForm->Close(); });
    QElapsedTimer timer;
    timer.start();
    app.Run();
    EXPECT_TRUE(app.Terminated.get());
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(Forms, ShowModalEndsWithItsModalResultOrAClose) {
    QTimer::singleShot(10, [] { Other->ModalResult = vcl::mrOk; });
    EXPECT_EQ(Other->ShowModal(), vcl::mrOk);
    EXPECT_FALSE(Other->isVisible());
    bool modal = false;
    QTimer::singleShot(10, [&] {
        modal = QApplication::activeModalWidget() == Other;
        Other->Close();
    });
    EXPECT_EQ(Other->ShowModal(), vcl::mrCancel);
    EXPECT_TRUE(modal);
    // Closing a hidden window is harmless.
    Other->Close();
    EXPECT_FALSE(app.Terminated.get());
}

TEST_F(Forms, PlaceAndSizeAsDesigned) {
    Other->Caption = "CSS";
    Other->BorderStyle = vcl::bsSingle;
    Other->Left = 362;
    Other->Top = 183;
    Other->ClientWidth = 497;
    Other->ClientHeight = 210;
    EXPECT_EQ(Other->windowTitle(), "CSS");
    EXPECT_EQ(Other->pos(), QPoint(362, 183));
    EXPECT_EQ(Other->ClientArea()->size(), QSize(497, 210));
    EXPECT_EQ(Other->minimumSize(), Other->maximumSize());

    // An outer size leaves a client area 8 x 27 smaller.
    MainForm->Width = 487;
    MainForm->Height = 282;
    EXPECT_EQ(MainForm->ClientArea()->size(), QSize(479, 255));
    EXPECT_EQ(MainForm->Width.get(), 487);

    MainForm->BorderStyle = vcl::bsNone;
    EXPECT_TRUE(MainForm->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(MainForm->ClientArea()->size(), QSize(479, 255));
}

// The test desktop: "main", 1280 x 1024 at 96 dpi, and to its right "scaled", the same
// pixels at 192 dpi, which Qt scales by two to 640 x 512 (the second screen of the
// offscreen desktop the widget tests run on).
TEST_F(Forms, AWindowOpensInsideTheScreenItIsPlacedOn) {
    struct Case {
        const char* name;
        QPoint designed;
        QSize client;
        vcl::TFormBorderStyle border;
        QPoint opens; // frame position
        QSize openClient;
    };
    // The frame is reckoned as designed: 8 wider and 27 higher than the client area, 6 and 25
    // for a fixed border, nothing without one.
    for (const Case& c : {
             Case{"fits, unchanged", {9, 72}, {1014, 591}, vcl::bsSizeable, {9, 72}, {1014, 591}},
             Case{"past the right edge, moved in",
                  {1000, 500},
                  {688, 453},
                  vcl::bsSizeable,
                  {1280 - 696, 500},
                  {688, 453}},
             Case{"above and left, moved in",
                  {-40, -30},
                  {300, 200},
                  vcl::bsSizeable,
                  {0, 0},
                  {300, 200}},
             Case{"too large, shrunk",
                  {0, 0},
                  {1400, 1100},
                  vcl::bsSizeable,
                  {0, 0},
                  {1280 - 8, 1024 - 27}},
             Case{"scaled screen, shrunk",
                  {1289, 72},
                  {1014, 591},
                  vcl::bsSizeable,
                  {1280, 0},
                  {640 - 8, 512 - 27}},
             Case{"scaled screen, fixed border",
                  {1300, 300},
                  {497, 210},
                  vcl::bsSingle,
                  {1300, 512 - 235},
                  {497, 210}},
             Case{"fixed border too large",
                  {1280, 0},
                  {700, 600},
                  vcl::bsSingle,
                  {1280, 0},
                  {640 - 6, 512 - 25}},
             Case{"no border",
                  {1600, 400},
                  {396, 177},
                  vcl::bsNone,
                  {1920 - 396, 512 - 177},
                  {396, 177}},
         }) {
        SCOPED_TRACE(c.name);
        vcl::TForm form("Fit");
        form.BorderStyle = c.border;
        form.Left = c.designed.x();
        form.Top = c.designed.y();
        form.ClientWidth = c.client.width();
        form.ClientHeight = c.client.height();
        form.Show();
        EXPECT_EQ(form.pos(), c.opens);
        EXPECT_EQ(form.ClientArea()->size(), c.openClient);
        EXPECT_EQ(form.screen(), QGuiApplication::screenAt(c.opens));
        if (c.border == vcl::bsSingle) {
            EXPECT_EQ(form.minimumSize(), form.maximumSize());
        }
    }
}

TEST_F(Forms, ThePlaceAUserGaveIsKeptWhenShownAgain) {
    Other->ClientWidth = 300;
    Other->ClientHeight = 200;
    Other->Show();
    Other->move(1200, 900); // partly off the screen, as a user may drag it
    Other->Close();
    Other->Show();
    EXPECT_EQ(Other->pos(), QPoint(1200, 900));
}

TEST_F(Forms, OtherWindowsBelongToTheMainOneAndKeepTheirFrameButtons) {
    MainForm->Show();
    Other->Show();
    ASSERT_NE(Other->windowHandle(), nullptr);
    EXPECT_EQ(Other->windowHandle()->transientParent(), MainForm->windowHandle());
    EXPECT_EQ(MainForm->windowHandle()->transientParent(), nullptr);
    EXPECT_TRUE(Other->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(Other->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Other->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Other->windowFlags() & Qt::FramelessWindowHint);

    // A borderless one stays borderless, also when it is shown before the main window.
    vcl::TForm splash("Splash");
    splash.BorderStyle = vcl::bsNone;
    MainForm->Hide();
    splash.Show();
    EXPECT_EQ(splash.windowHandle()->transientParent(), MainForm->windowHandle());
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(Forms, ShowingAMinimisedWindowRestoresIt) {
    Other->Show();
    Other->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(Other->isMinimized());
    Other->Show();
    EXPECT_FALSE(Other->isMinimized());
    EXPECT_TRUE(Other->isVisible());
    // A maximised window comes back maximised.
    Other->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    Other->Show();
    EXPECT_EQ(Other->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized),
              Qt::WindowMaximized);
}

} // namespace
