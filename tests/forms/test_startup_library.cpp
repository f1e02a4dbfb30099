#include "Program.h"

#include <core/Cp1251.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using testing::IsEmpty;

const QString kLibrary = QStringLiteral(TEGOPLET_BINARY_DIR "/library");

std::string bytesOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = f.readAll();
    return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

// The lines of a list file as the build writes it: CR LF after every line.
std::vector<std::string> lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(bytes.substr(start, end - start));
    if (start < bytes.size())
        out.push_back(bytes.substr(start));
    return out;
}

// An element name list of reference/lists, as Windows-1251 names; "#" starts a comment line.
std::vector<std::string> elementNames(const std::string& file) {
    std::ifstream in(std::string(TEGOPLET_SOURCE_DIR "/reference/lists/") + file);
    EXPECT_TRUE(in) << file;
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            out.push_back(core::cp1251::encodeFromUtf8(line));
    return out;
}

// The program started in a copy of the library that the build wrote, as a user would start
// it in the installed one.
class StartupInTheLibrary : public testing_support::Program {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFileInfo::exists(kLibrary + "/help.txt"))
            << "no library at " << kLibrary.toStdString() << ": build the target library";
        QDir from(kLibrary);
        QDirIterator it(kLibrary, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString path = it.next();
            folder.write(from.relativeFilePath(path).toStdString(), bytesOf(path));
        }
    }

    std::string libraryFile(const std::string& name) const {
        return bytesOf(kLibrary + "/" + QString::fromStdString(name));
    }
};

TEST_F(StartupInTheLibrary, ShowsNoErrorBoxAndEveryWindowHasItsFile) {
    startShown();
    // Past the splash's first tick.
    bool ticked = false;
    const vcl::TNotifyEvent tick = Logo->Timer1->OnTimer;
    Logo->Timer1->OnTimer = [&ticked, tick](vcl::TObject* sender) {
        tick(sender);
        ticked = true;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }));
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_EQ(Form1->Label1->Caption.get(), base());

    EXPECT_EQ(entries(Form1->ListBox1), lines(libraryFile("Теги.txt")));
    EXPECT_EQ(entries(Form2->ListBox1), lines(libraryFile("CSS.txt")));
    EXPECT_EQ(text(Form4->Memo1), libraryFile("help.txt"));
    EXPECT_EQ(text(Form5->Memo1), libraryFile("Тег.txt"));
}

TEST_F(StartupInTheLibrary, TheTagListShowsEveryElement) {
    start();
    std::vector<std::string> shown = entries(Form1->ListBox1);
    for (const char* list :
         {"html-elements.txt", "html-elements-obsolete.txt", "html-tag-names-extra.txt"}) {
        SCOPED_TRACE(list);
        for (const std::string& name : elementNames(list))
            EXPECT_THAT(shown, testing::Contains(name)) << core::cp1251::decodeToUtf8(name);
    }
    EXPECT_THAT(shown, testing::Not(testing::Contains("")));
}

TEST_F(StartupInTheLibrary, EveryTagShowsItsDescription) {
    startShown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    vcl::TListBox* list = Form1->ListBox1;
    const int count = list->Items->Count;
    ASSERT_GT(count, 0);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            QTest::keyClick(list, Qt::Key_Down);
        std::string tag = list->Items->Strings[i];
        SCOPED_TRACE(core::cp1251::decodeToUtf8(tag));
        ASSERT_EQ(list->ItemIndex, i);
        std::string description = text(Form1->Memo1);
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(description, libraryFile("Data/" + core::cp1251::decodeToUtf8(tag) + ".txt"));
    }
    EXPECT_THAT(boxes.texts, IsEmpty());
}

} // namespace
