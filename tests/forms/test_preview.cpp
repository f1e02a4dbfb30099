#include "ReferenceWindows.h"

#include <forms/Preview.h>
#include <vcl/Desktop.h>

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <unistd.h>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing_support::cp;

namespace {

// A page in a folder of its own beside a picture, opened in the editor and then typed into;
// the desktop's browser is a record of what it was handed.
class Preview : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        ASSERT_TRUE(runtime_.isValid());
        previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
        QDir().mkpath(QString::fromStdString(folder.file("site")));
        ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32)
                        .save(QString::fromStdString(folder.file("site/pic.png"))));
        folder.write("site/page.htm", kPage);
        startShown();
        answers = {folder.file("site/page.htm")};
        QTest::keyClick(Form1->Memo2, Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return offered.size() == 1; }));
        Form1->Memo2->setFocus();
        Form1->Memo2->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
        testing_support::type(Form1->Memo2, QString::fromUtf8(kTyped));
    }
    void TearDown() override {
        app_.reset();
        qputenv("XDG_RUNTIME_DIR", previousRuntime_);
    }

    // The folders the program made in the runtime folder.
    std::vector<std::string> made() const {
        std::vector<std::string> out;
        for (const QString& name :
             QDir(runtime_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            out.push_back(name.toStdString());
        return out;
    }
    static std::vector<std::string> filesIn(const std::string& dir) {
        std::vector<std::string> out;
        for (const QString& name : QDir(QString::fromStdString(dir)).entryList(QDir::Files))
            out.push_back(name.toStdString());
        return out;
    }
    static std::string read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }

    // The context menu's item of that caption.
    static QAction* contextItem(const QString& caption) {
        QAction* found = nullptr;
        testing_support::withContextMenu(Form1->Memo2, [&](QMenu* menu) {
            for (QAction* a : menu->actions())
                if (a->text() == caption)
                    found = a;
        });
        return found;
    }

    static constexpr const char* kPage =
        "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>t</title>\r\n</head>\r\n<body>\r\n"
        "<img src=\"pic.png\" onload=\"document.getElementById('s').textContent='image-loaded'\""
        " onerror=\"document.getElementById('s').textContent='image-failed'\">\r\n"
        "<p id=\"s\">waiting</p>\r\n";
    static constexpr const char* kTyped = "<p>Привет, мир: ё и 中</p>";

    std::vector<std::string> urls;
    core::Seam<vcl::OpenUrl>::Replacement desktop_ =
        vcl::openUrlSeam.replace([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
    QTemporaryDir runtime_;
    QByteArray previousRuntime_;
};

TEST_F(Preview, F5ShowsTheTextAsItStandsFromAPrivateCopyThatLoadsWhatLiesBesideTheDocument) {
    ASSERT_TRUE(Form1->Memo2->Modified.get());
    QTest::keyClick(Form1->Memo2, Qt::Key_F5);
    ASSERT_THAT(boxes.texts, IsEmpty());
    ASSERT_EQ(urls.size(), 1u);
    ASSERT_EQ(made().size(), 1u);
    const std::string privateFolder = runtime_.path().toStdString() + "/" + made()[0];
    const std::string copy = privateFolder + "/preview.htm";
    EXPECT_EQ(urls[0], QUrl::fromLocalFile(QString::fromStdString(copy)).toString().toStdString());
    struct stat st;
    ASSERT_EQ(::stat(privateFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // The text of the pane as saving would write it, with the document's folder as its base.
    const std::string page = kPage;
    const std::string head = "<head>";
    const std::size_t at = page.find(head) + head.size();
    EXPECT_EQ(read(copy), page.substr(0, at) +
                              "<meta charset=\"windows-1251\"><base href=\"file://" +
                              folder.file("site") + "/\">" + page.substr(at) + cp(kTyped));
    // Nothing beside the user's files, nothing saved.
    EXPECT_THAT(filesIn(folder.file("site")), ElementsAre("page.htm", "pic.png"));
    EXPECT_EQ(folder.read("site/page.htm"), kPage);
    EXPECT_TRUE(Form1->Memo2->Modified.get());

    // From the context menu, after more typing: the same one copy, now with that too.
    testing_support::type(Form1->Memo2, "!");
    QAction* item = contextItem("Просмотр в браузере");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F5));
    item->trigger();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[1], urls[0]);
    EXPECT_EQ(filesIn(privateFolder), std::vector<std::string>{"preview.htm"});
    EXPECT_THAT(read(copy), testing::EndsWith(cp(kTyped) + "!"));

    // A document that is UTF-8 goes as UTF-8, every character as it is.
    Form1->Memo2->Lines->Encoding = core::encoding::Encoding::Utf8;
    item->trigger();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(read(copy), page.substr(0, at) + "<meta charset=\"utf-8\"><base href=\"file://" +
                              folder.file("site") + "/\">" + page.substr(at) + kTyped + "!");

    // The copy goes when the program ends.
    app_.reset();
    EXPECT_THAT(made(), IsEmpty());
}

TEST_F(Preview, ADesktopThatCannotOpenItIsReported) {
    auto refusing = vcl::openUrlSeam.replace([](const std::string&) { return false; });
    QTest::keyClick(Form1->Memo2, Qt::Key_F5);
    ASSERT_EQ(made().size(), 1u);
    EXPECT_THAT(boxes.texts,
                ElementsAre("Не удалось открыть в браузере файл " + runtime_.path().toStdString() +
                            "/" + made()[0] + "/preview.htm."));
}

// Debian's Chromium, run headless on the copy: the page it builds holds the pane's text, and
// the picture beside the document loaded.
TEST_F(Preview, ARealBrowserShowsThePanesTextAndThePictureBesideTheDocument) {
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "Skipped: Chromium is not installed (apt-get install chromium), so the "
                        "copy was not shown in a real browser.";
    QTest::keyClick(Form1->Memo2, Qt::Key_F5);
    ASSERT_EQ(urls.size(), 1u);

    QTemporaryDir profile;
    QStringList arguments = {"--headless",
                             "--disable-gpu",
                             "--disable-quic",
                             "--no-first-run",
                             "--disable-background-networking",
                             "--disable-component-update",
                             "--disable-sync",
                             "--user-data-dir=" + profile.path()};
    // Its sandbox will not start for root; for anyone else it stays on.
    if (::geteuid() == 0)
        arguments << "--no-sandbox";
    arguments << "--dump-dom" << QString::fromStdString(urls[0]);
    QProcess browser;
    browser.start(chromium, arguments);
    ASSERT_TRUE(browser.waitForFinished(90000)) << "Chromium did not finish";
    const std::string dom = browser.readAllStandardOutput().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    EXPECT_THAT(dom, HasSubstr("<p>Привет, мир: ё и 中</p>"));
    EXPECT_THAT(dom, HasSubstr("<p id=\"s\">image-loaded</p>"));
}

} // namespace
