#pragma once

// The editor window as the benchmarks of its additions run it, and what they share.
#include "Ratio.h"

#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <vcl/Application.h>
#include <vcl/Dialogs.h>
#include <vcl/Timer.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline double timed(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// "NAME: T ms (target at most N ms)", for a target set in absolute time.
inline void printWithin(const RatioReporter& reporter, const std::string& name, double targetMs) {
    const double ms = reporter.seconds(name) * 1e3;
    if (ms > 0)
        std::printf("%s: %.2f ms (target at most %.0f ms)%s\n", name.c_str(), ms, targetMs,
                    ms <= targetMs ? "" : "  MISSED");
}

// The program in an empty folder of its own, which is also where the documents go: its
// start-up reports go nowhere, the splash is brief, the open dialog confirms *openPath, and
// the editor window is on the (offscreen) screen and active.
class EditorProgram {
public:
    explicit EditorProgram(const std::string* openPath)
        : confirming_(vcl::TFileDialog::answerSeam.replace(
              [openPath](const vcl::TFileDialog&) { return *openPath; })) {
        QDir::setCurrent(dir.path());
        qputenv("XDG_STATE_HOME", dir.filePath("state").toUtf8());
        app_ = std::make_unique<vcl::TApplication>();
        CreateWindows();
        Form1->Show();
        QApplication::setActiveWindow(Form1);
        if (!QTest::qWaitForWindowExposed(Form1))
            std::fprintf(stderr, "the editor window did not come on screen\n");
    }
    ~EditorProgram() { app_.reset(); }

    QTemporaryDir dir;

private:
    core::Seam<vcl::ErrorBox>::Replacement silent_ =
        vcl::errorBoxSeam.replace([](const std::string&, const std::string&) {});
    core::Seam<vcl::TTimer::IntervalMap>::Replacement brief_ = vcl::TTimer::intervalSeam.replace(
        [](const vcl::TTimer&, int designed) { return designed >= 1000 ? 1 : designed; });
    core::Seam<vcl::TFileDialog::Answer>::Replacement confirming_;
    std::unique_ptr<vcl::TApplication> app_;
};

} // namespace bench
