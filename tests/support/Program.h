#pragma once

#include "Support.h"

#include <core/Cp1251.h>
#include <core/Registry.h>
#include <forms/Unit1.h>
#include <forms/Unit2.h>
#include <forms/Unit3.h>
#include <forms/Unit4.h>
#include <forms/Unit5.h>
#include <forms/Unit6.h>
#include <forms/Unit7.h>
#include <forms/Windows.h>
#include <vcl/Timer.h>

#include <QTest>

#include <deque>
#include <memory>
#include <optional>

namespace testing_support {

// The program as it starts in a folder: the seven windows created in order, the error boxes
// recorded, the file dialogs answered from a script, the splash's 5000 ms cut short and the
// registry held in memory.
class Program : public testing::Test {
protected:
    static constexpr int kTick = 60;

    Program() {
        // What the program keeps between runs goes here, never into the real state folder.
        qputenv("XDG_STATE_HOME", state_.path().toUtf8());
    }
    ~Program() override {
        app_.reset();
        qunsetenv("XDG_STATE_HOME");
    }

    void start() {
        app_ = std::make_unique<vcl::TApplication>();
        CreateWindows();
    }
    // Starts and brings the editor window up as the event loop would, past the splash.
    void startShown() {
        start();
        Form1->Show();
        QApplication::setActiveWindow(Form1);
    }

    // Library files are Windows-1251 with CR LF; the fixtures are written here in UTF-8.
    void library(const std::string& name, const std::string& utf8) {
        folder.write(name, core::cp1251::encodeFromUtf8(utf8));
    }
    std::string base() const { return folder.path(); }

    // What a list box shows, as Windows-1251 entries.
    static std::vector<std::string> entries(vcl::TListBox* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->Items->Count; ++i)
            out.push_back(list->Items->Strings[i]);
        return out;
    }
    // A text pane's text in Windows-1251, as it would be saved.
    static std::string text(vcl::TMemo* memo) {
        return core::cp1251::encodeFromUtf8(memo->utf8Text());
    }

    void click(vcl::TToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void pick(int row) {
        QCoreApplication::processEvents();
        QRect r = Form1->ListBox1->visualRect(Form1->ListBox1->model()->index(row, 0));
        QTest::mouseClick(Form1->ListBox1->viewport(), Qt::LeftButton, {}, r.center());
    }
    void choose(vcl::TMenuItem* item) {
        QTest::mouseClick(Form1->MainMenu1, Qt::LeftButton, {},
                          Form1->MainMenu1->actionGeometry(item).center());
    }

    QTemporaryDir state_;
    ErrorBoxes boxes;
    Folder folder;
    std::deque<std::optional<std::string>> answers;
    std::vector<std::pair<std::string, std::string>> offered; // dialog, name it offered
    std::unique_ptr<vcl::TApplication> app_;

private:
    std::shared_ptr<core::MemoryRegistry> registry_ = std::make_shared<core::MemoryRegistry>();
    core::Seam<core::RegistryBackendFactory>::Replacement registryStandIn_ =
        core::registryBackendSeam.replace([this] { return registry_; });
    core::Seam<vcl::TTimer::IntervalMap>::Replacement timerStandIn_ =
        vcl::TTimer::intervalSeam.replace(
            [](const vcl::TTimer&, int designed) { return designed == 5000 ? kTick : designed; });
    core::Seam<vcl::TFileDialog::Answer>::Replacement dialogStandIn_ =
        vcl::TFileDialog::answerSeam.replace([this](const vcl::TFileDialog& d) {
            offered.push_back({d.objectName().toStdString(), d.FileName});
            std::optional<std::string> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
};

} // namespace testing_support
