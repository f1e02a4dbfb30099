#include "ReferenceWindows.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

#include <gmock/gmock.h>

#include <csignal>
#include <set>
#include <sys/resource.h>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::cp;

class AddTagWindow : public testing_support::ReferenceWindows {
protected:
    void SetUp() override {
        ReferenceWindows::SetUp();
        folder.write("Теги.txt", "a\r\nb\r\n");
        folder.write("Тег.txt", "<a>\r\n<b>\r\n");
        folder.write("Data/a.txt", "old a");
        start();
        show(Form6);
    }

    // Texts as the user leaves them in the three inputs (UTF-8).
    void fill(const std::string& tag, const std::string& syntax, const std::string& description) {
        Form6->Edit1->Text = tag;
        Form6->Edit2->Text = syntax;
        Form6->Memo1->Lines->Text = description;
    }
    void add() { press(Form6->Button1); }

    std::string tagList() const { return folder.read("Теги.txt"); }
    std::string tagSyntax() const { return folder.read("Тег.txt"); }

    // Every file under the base directory, by its path there.
    std::set<std::string> files() const {
        std::set<std::string> out;
        QDir root(QString::fromStdString(folder.path()));
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.insert(root.relativeFilePath(it.next()).toStdString());
        return out;
    }
    // The files that this process holds open under the base directory.
    std::vector<std::string> openFiles() const {
        std::vector<std::string> out;
        QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files);
        const QString prefix = QString::fromStdString(folder.path()) + '/';
        while (it.hasNext()) {
            QString target = QFileInfo(it.next()).symLinkTarget();
            if (target.startsWith(prefix))
                out.push_back(target.toStdString());
        }
        return out;
    }
};

TEST_F(AddTagWindow, LooksAsDesigned) {
    EXPECT_EQ(Form6->Caption, "Form6");
    EXPECT_EQ(Form6->pos(), QPoint(156, 217));
    EXPECT_EQ(Form6->Width, 696);
    EXPECT_EQ(Form6->Height, 480);
    EXPECT_EQ(Form6->BorderStyle, vcl::bsSizeable);
    const std::pair<vcl::TControl*, QRect> layout[] = {
        {Form6->Edit1, {8, 32, 177, 21}},
        {Form6->Edit2, {352, 40, 121, 21}},
        {Form6->Memo1, {32, 120, 601, 273}},
        {Form6->Button1, {248, 400, 185, 41}},
    };
    for (const auto& [control, rect] : layout)
        EXPECT_EQ(control->widget()->geometry(), rect) << control->Name();
    const std::tuple<vcl::TLabel*, QPoint, std::string> labels[] = {
        {Form6->Label1, {16, 16}, "Тег"},
        {Form6->Label2, {360, 24}, "Расширинный синтаксикс"},
        {Form6->Label3, {288, 96}, "Информация"},
    };
    for (const auto& [label, at, caption] : labels) {
        EXPECT_EQ(label->Caption, caption);
        EXPECT_EQ(label->pos(), at) << caption;
        EXPECT_EQ(label->height(), 13) << caption;
        EXPECT_EQ(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << caption;
    }
    EXPECT_EQ(Form6->Edit1->Text, "Edit1");
    EXPECT_EQ(Form6->Edit2->Text, "Edit2");
    EXPECT_EQ(text(Form6->Memo1), "Memo1\r\n");
    EXPECT_EQ(Form6->Memo1->ScrollBars, vcl::ssNone);
    EXPECT_EQ(Form6->Memo1->wrapModeOnScreen(), QsciScintilla::WrapWord);
    EXPECT_EQ(Form6->Button1->Caption, "Добавить");
    EXPECT_FALSE(Form6->Button1->isDefault());
    EXPECT_FALSE(Form6->Button1->autoDefault());

    // The focus starts in the tag name; Tab goes on to the description, the button and the
    // syntax line, and round again.
    EXPECT_EQ(Form6->focusWidget(), Form6->Edit1);
    EXPECT_EQ(tabFrom(Form6->Edit1), Form6->Memo1);
    EXPECT_EQ(tabFrom(Form6->Memo1), Form6->Button1);
    EXPECT_EQ(tabFrom(Form6->Button1), Form6->Edit2);
    EXPECT_EQ(tabFrom(Form6->Edit2), Form6->Edit1);
}

TEST_F(AddTagWindow, EnterAndEscapeDoNotAdd) {
    for (QWidget* control :
         {static_cast<QWidget*>(Form6->Edit1), static_cast<QWidget*>(Form6->Edit2)}) {
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        QTest::keyClick(control, Qt::Key_Escape);
    }
    EXPECT_EQ(tagList(), "a\r\nb\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n");
    EXPECT_TRUE(Form6->isVisible());
    // In the description Enter is a new line.
    Form6->Memo1->Lines->Text = "";
    Form6->Memo1->setFocus();
    QTest::keyClick(Form6->Memo1, Qt::Key_Return);
    EXPECT_EQ(text(Form6->Memo1), "\r\n");
    EXPECT_FALSE(folder.exists("Data/Edit1.txt"));
}

TEST_F(AddTagWindow, TypedInputsLandOnDiskByteForByte) {
    Form6->Edit1->clear();
    testing_support::type(Form6->Edit1, QStringLiteral("Таблица"));
    QTest::keyClick(Form6->Edit1, Qt::Key_Tab);
    Form6->Memo1->Lines->Text = "";
    testing_support::type(Form6->Memo1, QStringLiteral("Строка"));
    QTest::keyClick(Form6->Memo1, Qt::Key_Return);
    testing_support::type(Form6->Memo1, QStringLiteral("ещё"));
    Form6->Edit2->clear();
    testing_support::type(Form6->Edit2, QStringLiteral("<table border=1>"));
    add();
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\n" + cp("Таблица") + "\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n\r\n<table border=1>\r\n");
    // Written under "data", found in the folder "Data"; the text as typed, no line break added.
    EXPECT_EQ(folder.read("Data/Таблица.txt"), cp("Строка\r\nещё"));
    EXPECT_FALSE(folder.exists("data"));
    // Nothing is cleared after an add.
    EXPECT_EQ(Form6->Edit1->Text, "Таблица");
    EXPECT_EQ(Form6->Edit2->Text, "<table border=1>");
    EXPECT_EQ(text(Form6->Memo1), cp("Строка\r\nещё"));
}

TEST_F(AddTagWindow, EachListFileGainsALineBreakTheTextAndALineBreak) {
    struct Row {
        const char* before;
        std::string tag;
        std::string after; // the bytes added to both files, behind before
    };
    const Row rows[] = {
        {"x\r\n", "new", "\r\nnew\r\n"},
        {"x", "new", "\r\nnew\r\n"},
        {"", "new", "\r\nnew\r\n"},
        {"x\x1a", "new", "\r\nnew\r\n"}, // an old end-of-file mark is an ordinary byte
        {"x\r\n", "", "\r\n\r\n"},
        {"x\r\n", " spaced ", "\r\n spaced \r\n"},
        {"x\r\n", std::string(200, 'L'), "\r\n" + std::string(200, 'L') + "\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        folder.write("Теги.txt", row.before);
        folder.write("Тег.txt", row.before);
        fill(row.tag, row.tag, "description");
        add();
        EXPECT_THAT(boxes.texts, IsEmpty());
        EXPECT_EQ(tagList(), row.before + row.after);
        EXPECT_EQ(tagSyntax(), row.before + row.after);
        EXPECT_EQ(folder.read("Data/" + row.tag + ".txt"), "description");
    }
    // The empty tag name's description is the file named by the extension alone.
    EXPECT_TRUE(folder.exists("Data/.txt"));
}

TEST_F(AddTagWindow, UntouchedDesignedTextsAreWrittenAsTheyAre) {
    add();
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\nEdit1\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n\r\nEdit2\r\n");
    EXPECT_EQ(folder.read("Data/Edit1.txt"), "Memo1\r\n");
}

TEST_F(AddTagWindow, ACharacterTheCodePageLacksIsTheSameInTheListAndTheFileName) {
    fill("тег中", "<x>", "d");
    add();
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\n" + cp("тег") + "&#20013;\r\n");
    EXPECT_EQ(folder.read("Data/тег&#20013;.txt"), "d");
}

TEST_F(AddTagWindow, ADuplicateTagIsListedAgainAndItsDescriptionReplaced) {
    fill("a", "<a>", "new a");
    add();
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\na\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n\r\n<a>\r\n");
    EXPECT_EQ(folder.read("Data/a.txt"), "new a");
}

TEST_F(AddTagWindow, AMissingTagListFileStopsBeforeAnythingIsWritten) {
    remove("Теги.txt");
    fill("new", "<new>", "d");
    add();
    EXPECT_THAT(boxes.texts, ElementsAre("File not found."));
    EXPECT_FALSE(folder.exists("Теги.txt"));
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n");
    EXPECT_FALSE(folder.exists("Data/new.txt"));
}

TEST_F(AddTagWindow, AMissingSyntaxFileStopsAfterTheTagNameAndASecondPressRepeats) {
    remove("Тег.txt");
    fill("new", "<new>", "d");
    add();
    EXPECT_THAT(boxes.texts, ElementsAre("File not found."));
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\nnew\r\n");
    EXPECT_FALSE(folder.exists("Тег.txt"));
    EXPECT_FALSE(folder.exists("Data/new.txt"));
    add();
    EXPECT_THAT(boxes.texts, ElementsAre("File not found.", "File not found."));
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\nnew\r\n\r\nnew\r\n");
    EXPECT_FALSE(folder.exists("Data/new.txt"));
    EXPECT_THAT(openFiles(), IsEmpty());
}

TEST_F(AddTagWindow, AMissingDescriptionFolderFailsAfterBothLines) {
    QDir(QString::fromStdString(folder.file("Data"))).removeRecursively();
    fill("new", "<new>", "d");
    add();
    EXPECT_THAT(boxes.texts, ElementsAre("Cannot create file " + base() + "/data/new.txt."));
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\nnew\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n\r\n<new>\r\n");
    EXPECT_FALSE(folder.exists("Data"));
    EXPECT_FALSE(folder.exists("data"));
}

TEST_F(AddTagWindow, ASeparatorInTheNameNamesASubfolder) {
    folder.write("Data/sub/keep.txt", "");
    fill("sub\\inner", "<s>", "inside");
    add();
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_EQ(folder.read("Data/sub/inner.txt"), "inside");
}

// A name whose description would leave the description folder fails as a name that cannot
// be a file name does: after both lines, and without writing anywhere.
TEST_F(AddTagWindow, ANameThatWouldLeaveTheDescriptionFolderWritesNoDescription) {
    folder.write("Data/sub/keep.txt", "");
    const std::string rows[] = {
        "../escaped", "..\\escaped", "sub/../../escaped", "/escaped",
        "\\escaped",  "C:escaped",   "../Data/a",
    };
    std::string expectedList = tagList();
    std::string expectedSyntax = tagSyntax();
    for (const std::string& name : rows) {
        SCOPED_TRACE(name);
        boxes.texts.clear();
        const std::set<std::string> before = files();
        fill(name, "<e>", "outside");
        add();
        EXPECT_THAT(boxes.texts,
                    ElementsAre("Cannot create file " + base() + "/data/" + name + ".txt."));
        expectedList += "\r\n" + name + "\r\n";
        expectedSyntax += "\r\n<e>\r\n";
        EXPECT_EQ(tagList(), expectedList);
        EXPECT_EQ(tagSyntax(), expectedSyntax);
        EXPECT_EQ(files(), before);
    }
    EXPECT_EQ(folder.read("Data/a.txt"), "old a");
}

TEST_F(AddTagWindow, ACharacterNoFileNameMayHoldFailsAfterBothLines) {
    for (const std::string name : {"a?b", "a*b", "a|b", "a\"b", "<b>"}) {
        SCOPED_TRACE(name);
        boxes.texts.clear();
        const std::string list = tagList();
        const std::string syntax = tagSyntax();
        const std::set<std::string> before = files();
        fill(name, "<r>", "refused");
        add();
        EXPECT_THAT(boxes.texts,
                    ElementsAre("Cannot create file " + base() + "/data/" + name + ".txt."));
        EXPECT_EQ(tagList(), list + "\r\n" + name + "\r\n");
        EXPECT_EQ(tagSyntax(), syntax + "\r\n<r>\r\n");
        EXPECT_EQ(files(), before);
    }
}

// Restores the file size limit and the signal on the way out, whatever the test did.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(AddTagWindow, AFullDiskDuringTheDescriptionLeavesTheOlderDescription) {
    fill("a", "<a>", std::string(64 * 1024, 'n'));
    {
        // The list files stay far below the limit, the description goes past it.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        add();
    }
    EXPECT_THAT(boxes.texts, ElementsAre("Stream write error."));
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\na\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n\r\n<a>\r\n");
    EXPECT_EQ(folder.read("Data/a.txt"), "old a");
    EXPECT_EQ(files(),
              (std::set<std::string>{"CSS.txt", "Data/a.txt", "help.txt", "Тег.txt", "Теги.txt"}));
}

TEST_F(AddTagWindow, TwoAddsInARowAfterAFailureAndASuccess) {
    QDir(QString::fromStdString(folder.file("Data"))).removeRecursively();
    fill("one", "<one>", "1");
    add();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_THAT(openFiles(), IsEmpty());
    folder.write("Data/keep.txt", "");
    add();
    fill("two", "<two>", "2");
    add();
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(tagList(), "a\r\nb\r\n\r\none\r\n\r\none\r\n\r\ntwo\r\n");
    EXPECT_EQ(tagSyntax(), "<a>\r\n<b>\r\n\r\n<one>\r\n\r\n<one>\r\n\r\n<two>\r\n");
    EXPECT_EQ(folder.read("Data/one.txt"), "1");
    EXPECT_EQ(folder.read("Data/two.txt"), "2");
    EXPECT_THAT(openFiles(), IsEmpty());
}

TEST_F(AddTagWindow, HidingAndShowingKeepsTheInputs) {
    fill("kept", "<kept>", "kept text");
    Form6->Close();
    EXPECT_FALSE(Form6->isVisible());
    show(Form6);
    EXPECT_EQ(Form6->Edit1->Text, "kept");
    EXPECT_EQ(Form6->Edit2->Text, "<kept>");
    EXPECT_EQ(text(Form6->Memo1), "kept text");
}

TEST_F(AddTagWindow, ListAndSyntaxShowTheAddAfterARestartTheDescriptionAtTheNextPick) {
    show(Form1);
    fill("a", "<a new>", "new a");
    add();
    fill("c", "<c>", "c text");
    add();
    EXPECT_THAT(boxes.texts, IsEmpty());
    EXPECT_THAT(entries(Form1->ListBox1), ElementsAre("a", "b"));
    EXPECT_EQ(text(Form5->Memo1), "<a>\r\n<b>\r\n");
    Form5->Close();
    show(Form5);
    EXPECT_EQ(text(Form5->Memo1), "<a>\r\n<b>\r\n");
    pick(Form1->ListBox1, 0);
    EXPECT_EQ(text(Form1->Memo1), "new a");

    restart();
    EXPECT_THAT(entries(Form1->ListBox1), ElementsAre("a", "b", "", "a", "", "c"));
    EXPECT_EQ(text(Form5->Memo1), "<a>\r\n<b>\r\n\r\n<a new>\r\n\r\n<c>\r\n");
    show(Form1);
    pick(Form1->ListBox1, 5);
    EXPECT_EQ(text(Form1->Memo1), "c text");
    EXPECT_THAT(boxes.texts, IsEmpty());
}

} // namespace
