// The editor keeps what was typed: closing asks before changed text is lost, a session end
// asks or keeps the text for the next start, and the two loads that replace the text can be
// taken back.
#include "Program.h"

#include <core/FileOps.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <gmock/gmock.h>

#include <sys/stat.h>

using testing::UnorderedElementsAre;

namespace {

struct Seen {
    std::string text;
    std::vector<std::string> buttons;
    int count = 0;
};

class KeepingText : public testing_support::Program {
protected:
    void SetUp() override {
        library("Теги.txt", "a");
        library("h.txt", "<html>\r\n</html>");
        library("page.htm", "<p>Страница</p>");
        clearQuit();
        startShown();
    }
    void TearDown() override { clearQuit(); }
    void restart() {
        app_.reset();
        clearQuit();
        startShown();
    }
    // A program that ended has asked every event loop to quit, and Qt lets no modal loop run
    // until the main loop has started again: as the program would, it gets a turn of it.
    static void clearQuit() {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }

    // The next question box is answered with the button of that caption ("Esc": the key).
    void answerNext(const QString& button) {
        auto* timer = new QTimer(&timers_); // outlives a restart, not the test
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            seen.text = box->text().toStdString();
            seen.buttons.clear();
            ++seen.count;
            for (QAbstractButton* b : box->buttons())
                seen.buttons.push_back(b->text().toStdString());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == button) {
                    b->click();
                    return;
                }
            QTest::keyClick(box, Qt::Key_Escape);
        });
        timer->start();
    }
    // The session ends while the next question box is up, as a log-out without a session
    // manager ends it.
    void endSessionWhenAsked() {
        auto* timer = new QTimer(&timers_);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            seen.text = box->text().toStdString();
            ++seen.count;
            app_->QueryEndSession(false);
        });
        timer->start();
    }
    void typeIntoEditor(const QString& text) {
        Form1->Memo2->setFocus();
        testing_support::type(Form1->Memo2, text);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(Form1->Memo2, static_cast<Qt::Key>(k), mods);
    }
    std::string editor() const { return Form1->Memo2->Text; }

    Seen seen;
    QObject timers_;
};

TEST_F(KeepingText, ClosingChangedTextAsksAndEachAnswerDoesWhatItSays) {
    struct Row {
        const char* answer;
        std::optional<std::string> saveAs; // what the save dialog is answered with
        bool ends;
        const char* saved; // what lands in out.htm, or nullptr for nothing
        const char* error; // the error box, if any
    };
    const Row rows[] = {
        {"Да", "out.htm", true, "typed", nullptr},
        {"Да", std::nullopt, false, nullptr, nullptr},                 // the save dialog cancelled
        {"Да", "none/out.htm", false, nullptr, "Cannot create file "}, // the save fails
        {"Нет", std::nullopt, true, nullptr, nullptr},
        {"Отмена", std::nullopt, false, nullptr, nullptr},
        {"Esc", std::nullopt, false, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + (row.saveAs ? " " + *row.saveAs : ""));
        restart();
        boxes.texts.clear();
        QFile::remove(QString::fromStdString(folder.file("out.htm")));
        typeIntoEditor("typed");
        answers = {row.saveAs ? std::optional<std::string>(folder.file(*row.saveAs))
                              : std::nullopt};
        answerNext(QString::fromUtf8(row.answer));
        Form1->Close();
        EXPECT_EQ(seen.text, "Сохранить изменения в документе?");
        EXPECT_THAT(seen.buttons, UnorderedElementsAre("Да", "Нет", "Отмена"));
        EXPECT_EQ(app_->Terminated.get(), row.ends);
        EXPECT_EQ(Form1->isVisible(), !row.ends);
        EXPECT_EQ(folder.read("out.htm"), row.saved ? row.saved : "<missing>");
        if (row.error) {
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_THAT(boxes.texts[0], testing::StartsWith(row.error));
        } else {
            EXPECT_TRUE(boxes.texts.empty());
        }
        EXPECT_EQ(editor(), "typed");
    }
}

TEST_F(KeepingText, TextAsLoadedSavedOrInsertedClosesAtOnce) {
    struct Row {
        const char* what;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"nothing typed", [] {}},
        {"opened",
         [this] {
             typeIntoEditor("x");
             answers = {folder.file("page.htm")};
             click(Form1->ToolButton1);
         }},
        {"saved",
         [this] {
             typeIntoEditor("x");
             answers = {folder.file("saved.htm")};
             click(Form1->ToolButton2);
         }},
        {"base code inserted",
         [this] {
             typeIntoEditor("x");
             choose(Form1->N8);
         }},
        {"typing undone",
         [this] {
             typeIntoEditor("xy");
             key(Qt::Key_Z);
             key(Qt::Key_Z);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        row.act();
        seen.count = 0;
        answerNext("Отмена");
        Form1->Close();
        EXPECT_EQ(seen.count, 0);
        EXPECT_TRUE(app_->Terminated.get());
    }
}

TEST_F(KeepingText, OpenAndBaseCodeAreUndoneByCtrlZAndRedoneByCtrlY) {
    struct Row {
        const char* what;
        std::function<void()> replace;
        const char* replacement;
    };
    const Row rows[] = {
        {"Открыть",
         [this] {
             answers = {folder.file("page.htm")};
             click(Form1->ToolButton1);
         },
         "<p>Страница</p>"},
        {"Вставить основной код", [this] { choose(Form1->N8); }, "<html>\r\n</html>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        typeIntoEditor("моё");
        row.replace();
        EXPECT_EQ(editor(), row.replacement);
        typeIntoEditor("!");
        key(Qt::Key_Z); // the typing first
        EXPECT_EQ(editor(), row.replacement);
        key(Qt::Key_Z); // then the replacement
        EXPECT_EQ(editor(), "моё");
        EXPECT_TRUE(Form1->Memo2->Modified.get());
        key(Qt::Key_Z); // nothing more
        EXPECT_EQ(editor(), "моё");
        key(Qt::Key_Y);
        EXPECT_EQ(editor(), row.replacement);
        EXPECT_FALSE(Form1->Memo2->Modified.get());
        key(Qt::Key_Z);
        EXPECT_EQ(editor(), "моё");
        typeIntoEditor("?"); // typing over drops the redo
        key(Qt::Key_Y);
        EXPECT_EQ(editor(), "?моё");
    }
}

TEST_F(KeepingText, TheContextMenuUndoTakesBackAReplacement) {
    typeIntoEditor("моё");
    choose(Form1->N8);
    bool found = false;
    testing_support::withContextMenu(Form1->Memo2, [&](QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->text() == "Отменить") {
                found = a->isEnabled();
                a->trigger();
            }
    });
    EXPECT_TRUE(found);
    EXPECT_EQ(editor(), "моё");
}

TEST_F(KeepingText, ASessionEndAsksWhereItMayElseKeepsTheTextForTheNextStart) {
    typeIntoEditor("не сохранено");
    answerNext("Отмена");
    EXPECT_FALSE(app_->QueryEndSession(true));
    EXPECT_EQ(seen.text, "Сохранить изменения в документе?");
    EXPECT_FALSE(app_->Terminated.get());

    EXPECT_TRUE(app_->QueryEndSession(false));
    EXPECT_TRUE(app_->Terminated.get());
    const std::string kept = core::fs::keptTextPath();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(kept.rfind(core::fs::stateFolder(), 0), 0u);
    EXPECT_EQ(core::fs::readWholeFile(kept), core::cp1251::encodeFromUtf8("не сохранено"));

    // The next start offers it back once; taken, it is unsaved text like any other.
    answerNext("Да");
    restart();
    EXPECT_EQ(seen.text, "Вернуть текст, который не был сохранён при прошлом завершении работы?");
    EXPECT_EQ(editor(), "не сохранено");
    EXPECT_TRUE(Form1->Memo2->Modified.get());
    EXPECT_EQ(core::fs::keptTextPath(), "");
    seen.count = 0;
    restart();
    EXPECT_EQ(seen.count, 0);
    EXPECT_EQ(editor(), "");
}

// The kept text is readable by its owner alone, and stays until the question is answered:
// a session that ends while it is up keeps it for the next start.
TEST_F(KeepingText, TheKeptTextIsTheUsersAloneAndStaysUntilTheQuestionIsAnswered) {
    typeIntoEditor("моё");
    EXPECT_TRUE(app_->QueryEndSession(false));
    const std::string kept = core::fs::keptTextPath();
    ASSERT_FALSE(kept.empty());
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    endSessionWhenAsked();
    restart();
    EXPECT_EQ(seen.text, "Вернуть текст, который не был сохранён при прошлом завершении работы?");
    EXPECT_TRUE(app_->Terminated.get());
    EXPECT_EQ(core::fs::keptTextPath(), kept);

    answerNext("Да");
    restart();
    EXPECT_EQ(editor(), "моё");
    EXPECT_EQ(core::fs::keptTextPath(), "");
}

// Where the text cannot be kept, the message names the file it would have gone to, and the
// text stays on the screen.
TEST_F(KeepingText, TextThatCannotBeKeptStaysAndTheMessageNamesWhereItWouldHaveGone) {
    struct Row {
        const char* what;
        std::function<void(const std::string& state)> spoil;
    };
    const Row rows[] = {
        {"a file in the folder's place",
         [](const std::string& state) {
             QFile(QString::fromStdString(state)).open(QIODevice::WriteOnly);
         }},
        {"a folder open to others",
         [](const std::string& state) {
             QDir().mkpath(QString::fromStdString(state));
             ::chmod(state.c_str(), 0755);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        restart();
        const std::string state = core::fs::stateFolder();
        QDir(QString::fromStdString(state)).removeRecursively();
        QFile::remove(QString::fromStdString(state));
        row.spoil(state);
        boxes.texts.clear();
        typeIntoEditor("моё");
        EXPECT_TRUE(app_->QueryEndSession(false));
        EXPECT_FALSE(app_->Terminated.get());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_THAT(boxes.texts[0],
                    testing::StartsWith("Cannot create file " + state + "/unsaved-"));
        EXPECT_THAT(boxes.texts[0], testing::EndsWith(".htm."));
        EXPECT_EQ(editor(), "моё");
        EXPECT_TRUE(Form1->Memo2->Modified.get());
        QDir(QString::fromStdString(state)).removeRecursively();
        QFile::remove(QString::fromStdString(state));
    }
}

TEST_F(KeepingText, UnchangedTextIsNotKeptAtASessionEnd) {
    EXPECT_TRUE(app_->QueryEndSession(false));
    EXPECT_TRUE(app_->Terminated.get());
    EXPECT_EQ(core::fs::keptTextPath(), "");
}

} // namespace
