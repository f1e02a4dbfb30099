#include "forms/Unit7.h"

#include <core/Cp1251.h>
#include <core/Registry.h>
#include <vcl/Application.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The splash's 5000 ms, shortened so that a test waits a fraction of a second.
constexpr int kTick = 200;

// The editor window's place: the first form created is the main one, whose close would end
// the program.
class MainStandIn : public vcl::TForm {
public:
    MainStandIn() : vcl::TForm("Form1") {}
};
MainStandIn* Main = nullptr;

class Splash : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(dir_.path());
        app_ = std::make_unique<vcl::TApplication>();
        app_->CreateForm(Main);
    }

    void TearDown() override {
        app_.reset();
        QDir::setCurrent(previousDir_);
    }

    void owner(const std::string& utf8) {
        registry_->setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner",
                             core::cp1251::encodeFromUtf8(utf8));
    }
    void organisation(const std::string& utf8) {
        registry_->setString(HKEY_LOCAL_MACHINE, kKey, "RegisteredOrganization",
                             core::cp1251::encodeFromUtf8(utf8));
    }

    void createSplash() {
        created_.start();
        app_->CreateForm(Logo);
        ASSERT_NE(Logo, nullptr);
    }

    // Shows the splash modally, as the editor window's show handler does, noting what it looks
    // like once it is up.
    int showModal() {
        shownVisible_ = false;
        QTimer::singleShot(kTick / 5, [this] {
            shownVisible_ = Logo->isVisible();
            shownCentre_ = Logo->frameGeometry().center();
        });
        modal_.start();
        int result = Logo->ShowModal();
        modalMs_ = modal_.elapsed();
        return result;
    }

    QTemporaryDir dir_;
    QString previousDir_;
    std::shared_ptr<core::MemoryRegistry> registry_ = std::make_shared<core::MemoryRegistry>();
    std::unique_ptr<vcl::TApplication> app_;
    std::vector<std::string> boxes_;
    std::vector<std::string> captions_;
    std::function<void()> whileBoxIsOpen_;
    QElapsedTimer created_;
    QElapsedTimer modal_;
    qint64 modalMs_ = 0;
    bool shownVisible_ = false;
    QPoint shownCentre_;

private:
    core::Seam<core::RegistryBackendFactory>::Replacement registryStandIn_ =
        core::registryBackendSeam.replace([this] { return registry_; });
    core::Seam<vcl::ErrorBox>::Replacement errorBoxStandIn_ =
        vcl::errorBoxSeam.replace([this](const std::string& caption, const std::string& text) {
            boxes_.push_back(text);
            captions_.push_back(caption);
            if (whileBoxIsOpen_)
                whileBoxIsOpen_();
        });
    core::Seam<vcl::TTimer::IntervalMap>::Replacement timerStandIn_ =
        vcl::TTimer::intervalSeam.replace(
            [](const vcl::TTimer&, int designed) { return designed == 5000 ? kTick : designed; });
};

// ---- registry cases

struct RegistryCase {
    const char* name;
    std::function<void(core::MemoryRegistry&)> setUp;
    std::string label1;
    std::string label2;
    std::vector<std::string> boxes;
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.name; }

class SplashRegistry : public Splash, public testing::WithParamInterface<RegistryCase> {};

TEST_P(SplashRegistry, LabelsShowWhatTheRegistryHolds) {
    GetParam().setUp(*registry_);
    createSplash();
    EXPECT_EQ(Logo->Label1->Caption.get(), GetParam().label1);
    EXPECT_EQ(Logo->Label2->Caption.get(), GetParam().label2);
    EXPECT_EQ(boxes_, GetParam().boxes);
    EXPECT_EQ(registry_->openKeyCount(), 0); // closed, a failed read included
    for (const std::string& caption : captions_)
        EXPECT_EQ(caption, vcl::processTitle());
    // Whatever the registry held, the splash comes up and the timer closes it.
    EXPECT_EQ(showModal(), vcl::mrCancel);
    EXPECT_TRUE(shownVisible_);
    EXPECT_FALSE(Logo->isVisible());
}

using R = core::MemoryRegistry;
const HKEY HKLM = HKEY_LOCAL_MACHINE;

INSTANTIATE_TEST_SUITE_P(
    Cases, SplashRegistry,
    testing::Values(RegistryCase{"OwnerAndOrganisation",
                                 [](R& r) {
                                     r.setString(HKLM, kKey, "RegisteredOwner",
                                                 core::cp1251::encodeFromUtf8("Пётр Иванов"));
                                     r.setString(HKLM, kKey, "RegisteredOrganization",
                                                 core::cp1251::encodeFromUtf8("ООО «Ромашка»"));
                                 },
                                 "Пётр Иванов",
                                 "ООО «Ромашка»",
                                 {}},
                    RegistryCase{"MissingKey", [](R&) {}, "", "", {}},
                    RegistryCase{"NoFullAccessToTheKey",
                                 [](R& r) {
                                     r.setString(HKLM, kKey, "RegisteredOwner", "Owner");
                                     r.addKey(HKLM, kKey, false);
                                 },
                                 "",
                                 "",
                                 {}},
                    RegistryCase{"MissingOrganisation",
                                 [](R& r) { r.setString(HKLM, kKey, "RegisteredOwner", "Owner"); },
                                 "Owner",
                                 "",
                                 {}},
                    RegistryCase{"NumericOwner",
                                 [](R& r) {
                                     r.setDword(HKLM, kKey, "RegisteredOwner", 1);
                                     r.setString(HKLM, kKey, "RegisteredOrganization", "Org");
                                 },
                                 "UserName",
                                 "Organisation",
                                 {"Invalid data type for 'RegisteredOwner'"}},
                    RegistryCase{"BinaryOrganisation",
                                 [](R& r) {
                                     r.setString(HKLM, kKey, "RegisteredOwner", "Owner");
                                     r.setValue(HKLM, kKey, "RegisteredOrganization", REG_BINARY,
                                                "Org");
                                 },
                                 "Owner",
                                 "Organisation",
                                 {"Invalid data type for 'RegisteredOrganization'"}},
                    RegistryCase{"ExpandableUnexpanded",
                                 [](R& r) {
                                     r.setExpandString(HKLM, kKey, "RegisteredOwner", "%USERNAME%");
                                     r.setExpandString(HKLM, kKey, "RegisteredOrganization",
                                                       "%USERDOMAIN%");
                                 },
                                 "%USERNAME%",
                                 "%USERDOMAIN%",
                                 {}},
                    RegistryCase{"EmbeddedNul",
                                 [](R& r) {
                                     r.setValue(HKLM, kKey, "RegisteredOwner", REG_SZ,
                                                std::string("Ann\0Bob\0", 8));
                                 },
                                 "Ann",
                                 "",
                                 {}},
                    RegistryCase{"EmptyData",
                                 [](R& r) {
                                     r.setString(HKLM, kKey, "RegisteredOwner", "");
                                     r.setValue(HKLM, kKey, "RegisteredOrganization", REG_SZ, "");
                                 },
                                 "",
                                 "",
                                 {}}),
    [](const testing::TestParamInfo<RegistryCase>& row) { return std::string(row.param.name); });

// ---- layout

TEST_F(Splash, DesignedWindowAndControls) {
    owner("Owner");
    organisation("Org");
    createSplash();
    EXPECT_EQ(Logo->Caption.get(), "Logo");
    EXPECT_EQ(Logo->BorderStyle.get(), vcl::bsNone);
    EXPECT_TRUE(Logo->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(Logo->ClientWidth.get(), 396);
    EXPECT_EQ(Logo->ClientHeight.get(), 177);
    EXPECT_EQ(Logo->Position.get(), vcl::poDesktopCenter);
    EXPECT_FALSE(Logo->isVisible());
    EXPECT_EQ(Logo->Panel1->geometry(), QRect(0, 0, 393, 177));
    EXPECT_EQ(Logo->Panel1->BevelOuter.get(), vcl::bvRaised);

    struct Row {
        vcl::TLabel* label;
        int left, top;
        std::string caption;
    };
    const std::vector<Row> rows = {
        {Logo->Label1, 32, 88, "Owner"},
        {Logo->Label2, 32, 104, "Org"},
        {Logo->Label3, 0, 64, "Правом обладать этой лабудой дано:"},
        {Logo->Label4, 120, 32, "V 0.1"},
        {Logo->Label5, 0, 136, "Программист:команда Тегоплёта"},
        {Logo->Label6, 0, 156, "Сайт автора:tegoplet.example"},
        {Logo->Label7, 96, 16, "Тегоплёт"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label->Name());
        EXPECT_EQ(row.label->parentWidget(), Logo->Panel1);
        EXPECT_EQ(row.label->Caption.get(), row.caption);
        EXPECT_EQ(row.label->text().toStdString(), row.caption);
        EXPECT_EQ(row.label->geometry(), QRect(row.left, row.top,
                                               row.label->fontMetrics().horizontalAdvance(
                                                   QString::fromStdString(row.caption)),
                                               13));
        EXPECT_TRUE(row.label->autoFillBackground()); // opaque
    }

    // Later siblings are drawn over earlier ones.
    QStringList stacking;
    for (QObject* child : Logo->Panel1->children())
        if (child->isWidgetType())
            stacking << child->objectName();
    EXPECT_EQ(stacking, QStringList({"Label1", "Label2", "Label3", "Image1", "Label4", "Label5",
                                     "Label6", "Label7"}));
}

TEST_F(Splash, PictureCoversTheEndOfALongOwnerAndThePanelCutsItOff) {
    owner(std::string(80, 'W'));
    createSplash();
    EXPECT_GT(Logo->Label1->Width.get(), 393 - 32);
    EXPECT_EQ(Logo->Panel1->childAt(100, 94), Logo->Label1);
    EXPECT_EQ(Logo->Panel1->childAt(220, 94), Logo->Image1);
    EXPECT_EQ(Logo->Panel1->childAt(375, 94), Logo->Label1);
    // Nothing of it shows beyond the panel.
    Logo->resize(Logo->width() + 100, Logo->height());
    EXPECT_EQ(Logo->ClientArea()->childAt(450, 94), nullptr);
}

TEST_F(Splash, AmpersandInTheOwnerMarksAnAccelerator) {
    owner("Tom && Jerry &Co");
    organisation("A&B");
    createSplash();
    EXPECT_EQ(Logo->Label1->Caption.get(), "Tom && Jerry &Co");
    const QFontMetrics metrics = Logo->Label1->fontMetrics();
    EXPECT_EQ(Logo->Label1->Width.get(), metrics.horizontalAdvance("Tom & Jerry Co"));
    EXPECT_EQ(Logo->Label1->text(), "Tom &amp; Jerry <u>C</u>o");
    EXPECT_EQ(Logo->Label2->Width.get(), metrics.horizontalAdvance("AB"));
    EXPECT_EQ(Logo->Label2->text(), "A<u>B</u>");
}

TEST_F(Splash, PictureIsShownAtItsOwnSizeFromTheTopLeft) {
    createSplash();
    const QImage picture = Logo->Image1->image();
    EXPECT_EQ(picture.size(), QSize(153, 153));
    EXPECT_FALSE(picture.hasAlphaChannel());
    EXPECT_EQ(picture.bitPlaneCount(), 24);
    EXPECT_EQ(Logo->Image1->geometry(), QRect(216, 16, 153, 145));

    // White ground, grey and white lettering: every pixel is a grey, and there are several.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            QRgb c = picture.pixel(x, y);
            ASSERT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << x << "," << y;
            colours.insert(c);
        }
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_GE(colours.size(), 5);

    // What the control shows is the picture's top 145 rows, unscaled.
    const QImage shown = Logo->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(153, 145));
    EXPECT_EQ(shown, picture.copy(0, 0, 153, 145).convertToFormat(QImage::Format_RGB32));
}

// ---- timer

TEST_F(Splash, ShownCentredAndClosedByTheFirstTick) {
    createSplash();
    EXPECT_EQ(showModal(), vcl::mrCancel);
    EXPECT_TRUE(shownVisible_);
    const QPoint desk = QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_LE((shownCentre_ - desk).manhattanLength(), 2);
    EXPECT_FALSE(Logo->isVisible());
    EXPECT_LT(created_.elapsed(), 3 * kTick);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(Splash, TickWhileStartUpIsHeldUpPassesAndTheNextClosesTheSplash) {
    registry_->setDword(HKEY_LOCAL_MACHINE, kKey, "RegisteredOwner", 5);
    // The error box from the splash's own creation stays open past the first tick.
    whileBoxIsOpen_ = [] {
        QEventLoop loop;
        QTimer::singleShot(kTick * 3 / 2, &loop, &QEventLoop::quit);
        loop.exec();
    };
    createSplash();
    ASSERT_EQ(boxes_, std::vector<std::string>{"Invalid data type for 'RegisteredOwner'"});
    EXPECT_FALSE(Logo->isVisible());
    EXPECT_GE(created_.elapsed(), kTick * 3 / 2);

    EXPECT_EQ(showModal(), vcl::mrCancel);
    EXPECT_TRUE(shownVisible_);
    EXPECT_LE(modalMs_, kTick * 3 / 2);
    EXPECT_GE(created_.elapsed(), 2 * kTick - 20);
    EXPECT_EQ(Logo->Label1->Caption.get(), "UserName");
    EXPECT_EQ(Logo->Label2->Caption.get(), "Organisation");
}

TEST_F(Splash, TimerKeepsTickingAfterTheSplashClosesWithNoEffect) {
    owner("Owner");
    createSplash();
    ASSERT_EQ(showModal(), vcl::mrCancel);

    int ticks = 0;
    const vcl::TNotifyEvent handler = Logo->Timer1->OnTimer;
    Logo->Timer1->OnTimer = [&ticks, handler](vcl::TObject* sender) {
        ++ticks;
        handler(sender);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
    EXPECT_FALSE(Logo->isVisible());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_FALSE(app_->Terminated.get());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Logo->Label1->Caption.get(), "Owner");

    // Shown again, it closes at the next tick.
    const int before = ticks;
    EXPECT_EQ(showModal(), vcl::mrCancel);
    EXPECT_TRUE(shownVisible_);
    EXPECT_EQ(ticks, before + 1);
    EXPECT_LE(modalMs_, kTick * 3 / 2);
}

} // namespace
