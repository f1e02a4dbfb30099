// The editor pane with HTML colouring on, in Russian pages that carry a style sheet and a
// script, each measure against a floor taken in the same run:
// - opening a document coloured against the same document in a plain pane (no style bytes,
//   no lexer), first paint included, with the peak memory of each; in turns as well, at the
//   largest size coloured from the start;
// - a typed character, Backspace, PageDown and Ctrl+End in the middle and at the end of that
//   document against the same key near its start, each with the repaint it causes;
// - one step of the styling that catches up in the background after a jump;
// - for the growth, documents of 1, 10 and 100 MB, the larger ones coloured by the switch.
#include "Documents.h"
#include "Editor.h"
#include "Keys.h"
#include "Memory.h"
#include "Ratio.h"

#include <core/Cp1251.h>
#include <core/Text.h>
#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <vcl/Application.h>
#include <vcl/Dialogs.h>
#include <vcl/Timer.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;
constexpr std::size_t kMB = 1000 * 1000;
// The largest of the sizes measured that opens coloured: 4 MB of Windows-1251 Russian is
// about 6.8 MB of text.
constexpr int kLargestColoured = 4;

QTemporaryDir* folder = nullptr;
std::string openPath;

vcl::TMemo* pane() { return Form1->Memo2; }
void paint() { pane()->viewport()->repaint(); }

struct Document {
    std::string path;
    std::size_t bytes = 0;
};

// The Russian page with a style sheet in its head and a script before its end.
const Document& document(std::size_t mb) {
    static std::map<std::size_t, Document> made;
    Document& d = made[mb];
    if (!d.path.empty())
        return d;
    std::string page = bench::russianDocument(mb * kMB);
    const std::string sheet = core::cp1251::encodeFromUtf8(
        "<style type=\"text/css\">\r\n/* оформление страницы */\r\n"
        "body { font-family: Arial, sans-serif; color: #333; margin: 0 }\r\n"
        "p.note, #main > a:hover { background: url(\"bg.png\") !important; }\r\n"
        "@media print { body { margin: 0 } }\r\n</style>\r\n");
    const std::string script = "<script>\r\n// счётчик\r\nfunction count(x) { var s = \"строка\"; "
                               "return x > 1 ? 42 : 0; }\r\n"
                               "</script>\r\n";
    page.insert(page.find("</head>"), sheet);
    page.insert(page.rfind("</body>"), core::cp1251::encodeFromUtf8(script));
    d.path = folder->filePath(QStringLiteral("page-%1.htm").arg(mb)).toStdString();
    QFile f(QString::fromStdString(d.path));
    if (f.open(QIODevice::WriteOnly))
        f.write(page.data(), static_cast<qint64>(page.size()));
    d.bytes = page.size();
    return d;
}

// A coloured pane as the window has it, colouring larger documents too for the growth; or a
// plain one.
void colour(bool on, std::size_t mb) {
    pane()->Colouring = on;
    pane()->ColouringLimit = !on                     ? 0
                             : mb > kLargestColoured ? std::numeric_limits<std::size_t>::max()
                                                     : vcl::TMemo::kColouringLimit;
}

void openInPane(const Document& d) {
    openPath = d.path;
    Form1->ToolButton1->click();
    paint();
}

void clearPane() {
    pane()->Lines->Clear();
    paint();
}

void openBenchmark(benchmark::State& state, bool coloured) {
    const auto mb = static_cast<std::size_t>(state.range(0));
    const Document& d = document(mb);
    colour(coloured, mb);
    for (auto _ : state) {
        state.PauseTiming();
        clearPane();
        state.ResumeTiming();
        openInPane(d);
    }
    if (pane()->Coloured() != coloured)
        state.SkipWithError("the document did not open as it should");
    clearPane();
    bench::PeakMeter meter;
    openInPane(d);
    state.counters["peak_per_MB"] = meter.peakBytes() / static_cast<double>(d.bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.bytes));
    clearPane();
}

void BM_OpenColoured(benchmark::State& state) { openBenchmark(state, true); }
void BM_OpenPlain(benchmark::State& state) { openBenchmark(state, false); }

// The two in turns, so that whatever else the machine does weighs on both.
void BM_OpenPaired(benchmark::State& state) {
    const auto mb = static_cast<std::size_t>(state.range(0));
    const Document& d = document(mb);
    std::vector<double> ratios;
    for (auto _ : state) {
        colour(true, mb);
        clearPane();
        const double coloured = bench::timed([&] { openInPane(d); });
        colour(false, mb);
        clearPane();
        const double plain = bench::timed([&] { openInPane(d); });
        state.SetIterationTime(coloured);
        ratios.push_back(coloured / plain);
    }
    state.counters["ratio"] = bench::median(ratios);
    clearPane();
}

using bench::Where;

void placeCaret(Where where) {
    bench::placeCaret(pane(), where);
    paint();
}

void ensureColoured(std::size_t mb) {
    const Document& d = document(mb);
    colour(true, mb);
    if (!pane()->Coloured() || openPath != d.path ||
        static_cast<std::size_t>(pane()->TextLength()) < d.bytes) {
        openInPane(d);
        pane()->setFocus();
    }
}

void keyBenchmark(benchmark::State& state, const std::string& key, Where where) {
    ensureColoured(static_cast<std::size_t>(state.range(0)));
    vcl::TMemo* m = pane();
    for (auto _ : state) {
        placeCaret(where);
        double seconds = 0;
        if (key == "Type") {
            seconds = bench::timed([&] {
                QTest::keyClick(m, Qt::Key_A);
                paint();
            });
            QTest::keyClick(m, Qt::Key_Backspace);
        } else if (key == "Backspace") {
            QTest::keyClick(m, Qt::Key_A);
            paint();
            seconds = bench::timed([&] {
                QTest::keyClick(m, Qt::Key_Backspace);
                paint();
            });
        } else if (key == "PageDown") {
            seconds = bench::timed([&] {
                QTest::keyClick(m, Qt::Key_PageDown);
                paint();
            });
        } else {
            seconds = bench::timed([&] {
                QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
                paint();
            });
        }
        state.SetIterationTime(seconds);
    }
    if (!m->Coloured())
        state.SkipWithError("the document was not coloured");
}

// After a jump to the end, the styling from the start goes on between events: one step of
// it, as the event loop runs it.
void BM_CatchUpStep(benchmark::State& state) {
    const auto mb = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        colour(true, mb);
        clearPane();
        openInPane(document(mb));
        pane()->setFocus();
        QTest::keyClick(pane(), Qt::Key_End, Qt::ControlModifier);
        paint();
        // What the jump and the open left waiting goes first.
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
}

using bench::kKeys;
using bench::kPlaces;

void registerBenchmarks() {
    for (auto* b : {benchmark::RegisterBenchmark("BM_OpenColoured", BM_OpenColoured),
                    benchmark::RegisterBenchmark("BM_OpenPlain", BM_OpenPlain)})
        b->Arg(1)->Arg(kLargestColoured)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenPaired", BM_OpenPaired)
        ->Arg(kLargestColoured)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(21);
    // The keys at the start, middle and end of the largest document coloured from the start,
    // for the targets; in the middle also of 1, 10 and 100 MB, for the growth.
    for (const char* key : kKeys)
        for (const auto& [place, where] : kPlaces) {
            auto* b = benchmark::RegisterBenchmark(
                (std::string("BM_Key") + key + "/" + place).c_str(),
                [key = std::string(key), where = where](benchmark::State& s) {
                    keyBenchmark(s, key, where);
                });
            b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.2)->Arg(kLargestColoured);
            if (where == Where::Middle)
                b->Arg(1)->Arg(10)->Arg(100);
        }
    benchmark::RegisterBenchmark("BM_CatchUpStep", BM_CatchUpStep)
        ->Arg(kLargestColoured)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
}

void report(const bench::RatioReporter& reporter) {
    const std::string largest = "/" + std::to_string(kLargestColoured);
    if (double paired = reporter.counter("BM_OpenPaired" + largest, "ratio"); paired > 0)
        std::printf(
            "ratio BM_OpenColoured%s / BM_OpenPlain%s, taken in turns = %.2f (target at most "
            "1.50)%s\n",
            largest.c_str(), largest.c_str(), paired, paired <= 1.5 ? "" : "  MISSED");
    for (const std::string mb : {"/1", largest.c_str(), "/10", "/100"}) {
        const bool byDefault = mb == "/1" || mb == largest;
        reporter.printRatio("BM_OpenColoured" + mb, "BM_OpenPlain" + mb, byDefault ? 1.5 : 0);
        const double peak = reporter.counter("BM_OpenColoured" + mb, "peak_per_MB");
        const double plain = reporter.counter("BM_OpenPlain" + mb, "peak_per_MB");
        if (peak > 0)
            std::printf("peak memory while opening BM_OpenColoured%s: %.2f x the file, plain %.2f "
                        "(target at most 3.0 where coloured from the start)%s\n",
                        mb.c_str(), peak, plain, !byDefault || peak <= 3.0 ? "" : "  MISSED");
    }
    reporter.printGrowth("BM_OpenColoured", {1, kLargestColoured, 10, 100});
    reporter.printGrowth("BM_OpenPlain", {1, kLargestColoured, 10, 100});
    for (const char* key : kKeys) {
        const std::string base = std::string("BM_Key") + key;
        for (const char* place : {"/middle", "/end"})
            reporter.printRatio(base + place + largest, base + "/start" + largest, 2.0);
        for (const auto& [place, where] : kPlaces) {
            const double ms = reporter.seconds(base + "/" + place + largest) * 1e3;
            if (ms > 0)
                std::printf("%s/%s%s: %.2f ms (target under one frame, 16 ms)%s\n", base.c_str(),
                            place, largest.c_str(), ms, ms <= 16 ? "" : "  MISSED");
        }
        reporter.printGrowth(base + "/middle", {1, kLargestColoured, 10, 100}, false);
    }
    const double step = reporter.seconds("BM_CatchUpStep" + largest) * 1e3;
    if (step > 0)
        std::printf("BM_CatchUpStep%s: %.2f ms (target under one frame, 16 ms)%s\n",
                    largest.c_str(), step, step <= 16 ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    bench::EditorProgram program(&openPath);
    folder = &program.dir;
    registerBenchmarks();

    bench::RatioReporter reporter;
    const int rc = bench::runAll(argc, argv, reporter);
    report(reporter);
    return rc;
}
