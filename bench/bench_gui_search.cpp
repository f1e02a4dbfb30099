// The search window of the CSS part (506 entries, 2 MB of descriptions, the largest part) in
// the program started in the library the build writes, against a floor that reads every file
// of the library raw:
// - a key typed into its field, the results listed and painted;
// - the window coming up, which reads its part of the library into its index again.
#include "Library.h"
#include "Ratio.h"

#include <forms/LibrarySearch.h>
#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <vcl/Application.h>
#include <vcl/Timer.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

void Floor_ReadEveryFileRaw(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::readEveryFileRaw());
}

// Each query typed a key at a time; a query typed to its end is cleared before the next.
void Search_KeystrokeCss(benchmark::State& state) {
    const std::vector<QString> queries = {QString::fromUtf8("выравнивание по оси"),
                                          QStringLiteral("background"), QString::fromUtf8("е"),
                                          QString::fromUtf8("цвет фона"), QStringLiteral("grid")};
    std::size_t query = 0;
    qsizetype typed = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        if (typed == queries[query].size()) {
            state.PauseTiming();
            CssSearch->Edit1->clear();
            QApplication::processEvents();
            query = (query + 1) % queries.size();
            typed = 0;
            state.ResumeTiming();
        }
        const QString key = queries[query].mid(typed++, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(CssSearch->Edit1, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(CssSearch->Edit1, &release);
        CssSearch->repaint();
        rows += static_cast<std::size_t>(CssSearch->ListBox1->count());
    }
    state.counters["rows_per_key"] =
        static_cast<double>(rows) / static_cast<double>(std::max<long long>(1, state.iterations()));
}

void Search_OpenTheCssSearch(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        CssSearch->Hide();
        QApplication::processEvents();
        state.ResumeTiming();
        CssSearch->Show();
        CssSearch->repaint();
    }
}

BENCHMARK(Floor_ReadEveryFileRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Search_KeystrokeCss)->Unit(benchmark::kMicrosecond);
BENCHMARK(Search_OpenTheCssSearch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    // Started in the library as the menu entry starts it; nothing here writes to it.
    QDir::setCurrent(QString::fromStdString(bench::kBuiltLibrary));
    auto silent = vcl::errorBoxSeam.replace([](const std::string&, const std::string&) {});
    auto brief = vcl::TTimer::intervalSeam.replace([](const vcl::TTimer&, int) { return 1; });
    auto app = std::make_unique<vcl::TApplication>();
    CreateWindows();
    Form1->Show();
    librarySearch::show(core::search::Part::Css);
    if (!CssSearch || !QTest::qWaitForWindowExposed(CssSearch)) {
        std::fprintf(stderr, "the CSS search did not come on screen\n");
        return 1;
    }

    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    // A keystroke reads no file: it costs a small part of reading the library once. Opening
    // reads a third of it and folds every word.
    reporter.printRatio("Search_KeystrokeCss", "Floor_ReadEveryFileRaw", 1);
    reporter.printRatio("Search_OpenTheCssSearch", "Floor_ReadEveryFileRaw", 10);
    reporter.printTime("Search_KeystrokeCss", "a keystroke in the CSS search", 50);
    reporter.printTime("Search_OpenTheCssSearch", "the CSS search coming up", 300);
    return rc;
}
