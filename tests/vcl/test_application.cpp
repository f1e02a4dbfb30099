#include "Support.h"

#include <vcl/Form.h>
#include <vcl/Label.h>

#include <core/Messages.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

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
    bool referenceWasSet = false;
    std::string captionAtCreate;
};
Probe* ProbeForm = nullptr;

Probe::Probe() : vcl::TForm("ProbeForm") {
    referenceWasSet = ProbeForm == this;
    Label1 = new vcl::TLabel(this, "Label1");
    Label1->Caption = "designed";
    OnCreate = [this](vcl::TObject*) { captionAtCreate = Label1->Caption; };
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
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot open file C:\\a.txt.", "List index out of bounds (-1)",
                                         "runtime.", "Unknown failure."));
    // The caption is the title of the running executable, vcl_tests, whose first letter keeps its case.
    EXPECT_THAT(boxes.captions, testing::Each(std::string("vcl_tests")));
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
// the start and the end of the message are both seen.
TEST(Dispatch, ALongPathWrapsInsideTheBox) {
    const std::string path = "/library\\Data\\" + std::string(3000, 'x') + ".txt";
    QString text;
    int labelWidth = 0, lineHeight = 0, labelHeight = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        text = box->text();
        labelWidth = label->sizeHint().width();
        labelHeight = label->sizeHint().height();
        lineHeight = label->fontMetrics().height();
        box->buttons().first()->click();
    });
    vcl::showException("Cannot open file " + path);
    EXPECT_EQ(text.remove(QChar(0x200B)).toStdString(),
              core::errorBoxText("Cannot open file " + path));
    EXPECT_LT(labelWidth, 1000);
    EXPECT_GT(labelHeight, 10 * lineHeight);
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

TEST(Application, CreateFormSetsTheReferenceFirstAndRunsOnCreateLast) {
    ErrorBoxes boxes;
    {
        vcl::TApplication app;
        app.CreateForm(ProbeForm);
        ASSERT_NE(ProbeForm, nullptr);
        EXPECT_TRUE(ProbeForm->referenceWasSet);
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

} // namespace
