// The editor window with large Russian documents, each measure against a floor taken in the
// same run:
// - opening a document (read, decode, show, first paint included) against a bare QScintilla
//   given the already decoded text, without undo, modification notices or style bytes, and
//   painted once; at 1, 10, 20 and 100 MB, with the peak memory of each;
// - opening the same text written in UTF-8 against it in Windows-1251, time per byte of the
//   file, and opening with a screen reader listening, by its peak memory;
// - a typed character, Backspace, PageDown and Ctrl+End in the middle and at the end of a
//   20 MB document against the same key near its start, each with the repaint it causes;
// - a document of one 100 MB line against one of ordinary lines, and End, Home and typing
//   in it;
// - filling the tag list from a 100,000-line list file against the core's parse of it, and
//   a list whose one entry is 100 MB, drawn and picked.
#include "Documents.h"
#include "Keys.h"
#include "Memory.h"
#include "Ratio.h"

#include <core/Cp1251.h>
#include <core/FileOps.h>
#include <core/LineList.h>
#include <core/Text.h>
#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <vcl/Application.h>
#include <vcl/Timer.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Sci = QsciScintillaBase;
constexpr std::size_t kMB = 1000 * 1000;

QTemporaryDir* folder = nullptr;
std::string openPath; // what the open dialog confirms

void writeFile(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A document on disk, made once: its path, its size and the text the pane shows for it.
struct Document {
    std::string path;
    std::size_t bytes = 0;
    std::string utf8;
};

// "lines": the Russian page; "one line": the same page with every CR LF made two spaces;
// "UTF-8": the page of lines written in UTF-8, which the pane shows as the same text.
enum class Kind { Lines, OneLine, Utf8 };

const Document& document(std::size_t mb, Kind kind) {
    static std::map<std::pair<std::size_t, Kind>, Document> made;
    Document& d = made[{mb, kind}];
    if (d.path.empty()) {
        std::string bytes = bench::russianDocument(mb * kMB);
        if (kind == Kind::OneLine)
            for (char& c : bytes)
                if (c == '\r' || c == '\n')
                    c = ' ';
        if (kind == Kind::Utf8)
            bytes = core::cp1251::decodeToUtf8(bytes);
        d.path = folder
                     ->filePath(QStringLiteral("page-%1%2.htm")
                                    .arg(mb)
                                    .arg(kind == Kind::OneLine ? "-line"
                                         : kind == Kind::Utf8  ? "-utf8"
                                                               : ""))
                     .toStdString();
        writeFile(d.path, bytes);
        d.bytes = bytes.size();
        d.utf8 = kind == Kind::Utf8 ? bytes : core::text::normaliseToUtf8(bytes);
    }
    return d;
}

const Document& document(std::size_t mb, bool oneLine = false) {
    return document(mb, oneLine ? Kind::OneLine : Kind::Lines);
}

vcl::TMemo* pane() { return Form1->Memo2; }
double median(std::vector<double> v);
double timed(const std::function<void()>& step);

void paint(QWidget* w) { static_cast<QAbstractScrollArea*>(w)->viewport()->repaint(); }

// One open through the toolbar button and its dialog, painted: what the user waits for.
void openInPane(const Document& d) {
    openPath = d.path;
    Form1->ToolButton1->click();
    paint(pane());
}

void openBenchmark(benchmark::State& state, const Document& d) {
    for (auto _ : state) {
        state.PauseTiming();
        pane()->Lines->Clear();
        paint(pane());
        state.ResumeTiming();
        openInPane(d);
    }
    if (pane()->utf8Text() != d.utf8)
        state.SkipWithError("the document did not arrive");
    pane()->Lines->Clear();
    paint(pane());
    bench::PeakMeter meter;
    openInPane(d);
    state.counters["peak_per_MB"] = meter.peakBytes() / static_cast<double>(d.bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.bytes));
    pane()->Lines->Clear();
}

void BM_Open(benchmark::State& state) {
    openBenchmark(state, document(static_cast<std::size_t>(state.range(0))));
}

void BM_OpenUtf8(benchmark::State& state) {
    openBenchmark(state, document(static_cast<std::size_t>(state.range(0)), Kind::Utf8));
}

// With an assistive client listening, the pane tells it of the new text as it arrives.
void BM_OpenWithReader(benchmark::State& state) {
    QAccessible::setActive(true);
    openBenchmark(state, document(static_cast<std::size_t>(state.range(0))));
    QAccessible::setActive(false);
}

// The two encodings in turns, as the open and its floor are: the median of the ratios of
// their times per byte of the file.
void BM_OpenUtf8Paired(benchmark::State& state) {
    const Document& cp1251 = document(static_cast<std::size_t>(state.range(0)));
    const Document& utf8 = document(static_cast<std::size_t>(state.range(0)), Kind::Utf8);
    std::vector<double> perByte, whole;
    for (auto _ : state) {
        pane()->Lines->Clear();
        paint(pane());
        const double u = timed([&] { openInPane(utf8); });
        pane()->Lines->Clear();
        paint(pane());
        const double c = timed([&] { openInPane(cp1251); });
        state.SetIterationTime(u);
        perByte.push_back((u / static_cast<double>(utf8.bytes)) /
                          (c / static_cast<double>(cp1251.bytes)));
        whole.push_back(u / c);
    }
    state.counters["ratio_per_byte"] = median(perByte);
    state.counters["ratio"] = median(whole);
    pane()->Lines->Clear();
}

// The floor: a QScintilla of the pane's size and font that is handed the decoded text, with
// a fresh document without style bytes, undo or modification notices each time, as the pane
// gets one.
class Floor {
public:
    Floor() : bare_(Form1) {
        bare_.setGeometry(pane()->geometry());
        bare_.setFont(pane()->font());
        bare_.SendScintilla(Sci::SCI_SETMODEVENTMASK, 0L);
        bare_.show();
    }
    void fresh() {
        void* doc = reinterpret_cast<void*>(bare_.SendScintilla(
            Sci::SCI_CREATEDOCUMENT, 0UL, long(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
        bare_.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, doc);
        bare_.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, doc);
        bare_.SendScintilla(Sci::SCI_SETCODEPAGE, long(Sci::SC_CP_UTF8));
        bare_.SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0L);
        paint(&bare_);
    }
    // Handed over the quickest way Scintilla takes a text: its length known, its room made
    // at once, in one insertion.
    void open(const Document& d) {
        bare_.SendScintilla(Sci::SCI_ALLOCATE, d.utf8.size() + 16);
        bare_.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<uintptr_t>(d.utf8.size()),
                            d.utf8.data());
        paint(&bare_);
    }

private:
    QsciScintilla bare_;
};

void BM_OpenFloor(benchmark::State& state) {
    const Document& d = document(static_cast<std::size_t>(state.range(0)));
    Floor floor;
    for (auto _ : state) {
        state.PauseTiming();
        floor.fresh();
        state.ResumeTiming();
        floor.open(d);
    }
    floor.fresh();
    bench::PeakMeter meter;
    floor.open(d);
    // The decoded text stands in for the file: it is not counted against the floor.
    state.counters["peak_per_MB"] = meter.peakBytes() / static_cast<double>(d.bytes);
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.bytes));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double timed(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The open and its floor in turns, so that whatever else the machine does weighs on both:
// the median of the ratios of each pair.
void BM_OpenPaired(benchmark::State& state) {
    const Document& d = document(static_cast<std::size_t>(state.range(0)));
    Floor floor;
    std::vector<double> ratios;
    for (auto _ : state) {
        pane()->Lines->Clear();
        paint(pane());
        const double open = timed([&] { openInPane(d); });
        floor.fresh();
        const double bare = timed([&] { floor.open(d); });
        state.SetIterationTime(open);
        ratios.push_back(open / bare);
    }
    state.counters["ratio"] = median(ratios);
    pane()->Lines->Clear();
}

// Keys in the 20 MB document, the caret put at a line first (not timed) and each key timed
// with the repaint it brings.
using bench::Where;

void placeCaret(Where where) {
    bench::placeCaret(pane(), where);
    paint(pane());
}

void ensureDocument(std::size_t mb) {
    const Document& d = document(mb);
    if (pane()->SendScintilla(Sci::SCI_GETLENGTH) != static_cast<long>(d.utf8.size()) ||
        pane()->SendScintilla(Sci::SCI_GETLINECOUNT) == 1) {
        openInPane(d);
        pane()->setFocus();
    }
}

void keyBenchmark(benchmark::State& state, const char* key, Where where) {
    ensureDocument(static_cast<std::size_t>(state.range(0)));
    vcl::TMemo* m = pane();
    const std::string k = key;
    for (auto _ : state) {
        placeCaret(where);
        double seconds = 0;
        if (k == "Type") {
            seconds = timed([&] {
                QTest::keyClick(m, Qt::Key_A);
                paint(m);
            });
            QTest::keyClick(m, Qt::Key_Backspace);
        } else if (k == "Backspace") {
            QTest::keyClick(m, Qt::Key_A);
            paint(m);
            seconds = timed([&] {
                QTest::keyClick(m, Qt::Key_Backspace);
                paint(m);
            });
        } else if (k == "PageDown") {
            seconds = timed([&] {
                QTest::keyClick(m, Qt::Key_PageDown);
                paint(m);
            });
        } else {
            seconds = timed([&] {
                QTest::keyClick(m, Qt::Key_End, Qt::ControlModifier);
                paint(m);
            });
        }
        state.SetIterationTime(seconds);
    }
}

// The one-line document, opened, and keys in it.
void BM_OpenOneLine(benchmark::State& state) {
    const Document& d = document(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state) {
        state.PauseTiming();
        pane()->Lines->Clear();
        paint(pane());
        state.ResumeTiming();
        openInPane(d);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(d.bytes));
}

void oneLineKey(benchmark::State& state, Qt::Key key) {
    const Document& d = document(static_cast<std::size_t>(state.range(0)), true);
    if (pane()->SendScintilla(Sci::SCI_GETLINECOUNT) != 1 ||
        pane()->SendScintilla(Sci::SCI_GETLENGTH) != static_cast<long>(d.utf8.size()))
        openInPane(d);
    vcl::TMemo* m = pane();
    for (auto _ : state) {
        double seconds = timed([&] {
            QTest::keyClick(m, key);
            paint(m);
        });
        if (key == Qt::Key_A)
            QTest::keyClick(m, Qt::Key_Backspace);
        state.SetIterationTime(seconds);
    }
}

void BM_OneLineEnd(benchmark::State& state) { oneLineKey(state, Qt::Key_End); }
void BM_OneLineHome(benchmark::State& state) { oneLineKey(state, Qt::Key_Home); }
void BM_OneLineType(benchmark::State& state) { oneLineKey(state, Qt::Key_A); }

// The tag list, from list files of short names: 100,000 of them (the target), and of 1, 10
// and 100 MB for the growth.
std::string hugeListPath;

struct ListFile {
    std::string path;
    std::size_t bytes = 0;
    int entries = 0;
};

// A list of the given number of entries, or else of about the given size in MB.
const ListFile& listFile(std::size_t mb, int entries = 0) {
    static std::map<std::pair<std::size_t, int>, ListFile> made;
    ListFile& f = made[{mb, entries}];
    if (f.path.empty()) {
        std::string list;
        for (int i = 0; entries ? i < entries : list.size() < mb * kMB; ++i, ++f.entries)
            list.append("tag").append(std::to_string(i)).append("\r\n");
        f.path =
            folder->filePath(QStringLiteral("list-%1-%2.txt").arg(mb).arg(entries)).toStdString();
        writeFile(f.path, list);
        f.bytes = list.size();
    }
    return f;
}

const ListFile& listFor(benchmark::State& state) {
    return state.range(0) == 0 ? listFile(0, 100000)
                               : listFile(static_cast<std::size_t>(state.range(0)));
}

void BM_FillTagList(benchmark::State& state) {
    const ListFile& f = listFor(state);
    auto fill = [&] {
        Form1->ListBox1->Items->LoadFromFile(f.path);
        // Counted until the list has been laid out and painted.
        QCoreApplication::processEvents();
    };
    for (auto _ : state)
        fill();
    if (Form1->ListBox1->Items->Count != f.entries)
        state.SkipWithError("the list did not fill");
    Form1->ListBox1->Items->Clear();
    bench::PeakMeter meter;
    fill();
    state.counters["peak_per_MB"] = meter.peakBytes() / static_cast<double>(f.bytes);
    Form1->ListBox1->Items->Clear();
}

void BM_FillTagListFloor(benchmark::State& state) {
    const ListFile& f = listFor(state);
    for (auto _ : state) {
        core::LineList lines = core::LineList::parse(core::fs::readWholeFile(f.path));
        benchmark::DoNotOptimize(lines.size());
    }
}

// A list of three entries, the middle one 100 MB long: filled and painted, then that entry
// clicked, which looks for its description and reports it missing.
void BM_HugeEntryPick(benchmark::State& state) {
    vcl::TListBox* list = Form1->ListBox1;
    for (auto _ : state) {
        double seconds = timed([&] {
            list->Items->LoadFromFile(hugeListPath);
            list->viewport()->repaint();
            QRect row = list->visualRect(list->model()->index(1, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
            list->viewport()->repaint();
            Form1->Memo1->viewport()->repaint();
        });
        state.SetIterationTime(seconds);
    }
    if (list->ItemIndex != 1)
        state.SkipWithError("the entry was not picked");
    list->Items->Clear();
}

BENCHMARK(BM_Open)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFloor)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenUtf8)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenUtf8Paired)
    ->Arg(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(11);
BENCHMARK(BM_OpenWithReader)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPaired)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_OpenOneLine)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneLineEnd)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OneLineHome)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_OneLineType)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// Argument 0 stands for the list of 100,000 names.
BENCHMARK(BM_FillTagList)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTagListFloor)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugeEntryPick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

using bench::kKeys;
using bench::kPlaces;

// Every key at the start, the middle and the end of the 20 MB document, for the targets;
// in the middle also of 1, 10 and 100 MB, to show the cost does not grow with the document.
void registerKeys() {
    for (const char* key : kKeys)
        for (const auto& [place, where] : kPlaces) {
            auto* b = benchmark::RegisterBenchmark(
                (std::string("BM_Key") + key + "/" + place).c_str(),
                [key = key, where = where](benchmark::State& s) { keyBenchmark(s, key, where); });
            b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.2)->Arg(20);
            if (where == Where::Middle)
                b->Arg(1)->Arg(10)->Arg(100);
        }
}

void printKeyRatios(const bench::RatioReporter& reporter) {
    for (const char* key : kKeys) {
        std::string base = std::string("BM_Key") + key;
        for (const char* place : {"/middle/20", "/end/20"})
            reporter.printRatio(base + place, base + "/start/20", 2.0);
        for (const auto& [place, where] : kPlaces) {
            double ms = reporter.seconds(base + "/" + place + "/20") * 1e3;
            if (ms > 0)
                std::printf("%s/%s/20: %.2f ms (target under one frame, 16 ms)%s\n", base.c_str(),
                            place, ms, ms <= 16 ? "" : "  MISSED");
        }
        reporter.printGrowth(base + "/middle", {1, 10, 20, 100}, false);
    }
}

void printWithin(const bench::RatioReporter& reporter, const char* name, double targetMs) {
    double ms = reporter.seconds(name) * 1e3;
    if (ms > 0)
        std::printf("%s: %.1f ms (target at most %.0f ms)%s\n", name, ms, targetMs,
                    ms <= targetMs ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    QDir::setCurrent(dir.path());
    hugeListPath = dir.filePath("huge.txt").toStdString();
    writeFile(hugeListPath, "first\r\n" + std::string(100 * kMB, 'x') + "\r\nlast\r\n");

    // The program in an empty folder: its start-up reports go nowhere, the splash is brief,
    // and the open dialog always confirms the document wanted.
    auto silent = vcl::errorBoxSeam.replace([](const std::string&, const std::string&) {});
    auto brief = vcl::TTimer::intervalSeam.replace([](const vcl::TTimer&, int) { return 1; });
    auto confirming =
        vcl::TFileDialog::answerSeam.replace([](const vcl::TFileDialog&) { return openPath; });
    auto app = std::make_unique<vcl::TApplication>();
    CreateWindows();
    Form1->Show();
    // Painting counts only once the window is on the (offscreen) screen.
    if (!QTest::qWaitForWindowExposed(Form1))
        std::fprintf(stderr, "the editor window did not come on screen\n");
    registerKeys();

    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    if (double paired = reporter.counter("BM_OpenPaired/20", "ratio"); paired > 0)
        std::printf("ratio BM_Open/20 / BM_OpenFloor/20, taken in turns = %.2f (target at most "
                    "1.20)%s\n",
                    paired, paired <= 1.2 ? "" : "  MISSED");
    for (const char* mb : {"/1", "/10", "/20", "/100"}) {
        reporter.printRatio(std::string("BM_Open") + mb, std::string("BM_OpenFloor") + mb);
        // The floor holds the same text, so it is the floor of the UTF-8 open too.
        reporter.printRatio(std::string("BM_OpenUtf8") + mb, std::string("BM_OpenFloor") + mb);
        for (double target : {3.0})
            if (std::string(mb) == "/20" || std::string(mb) == "/100") {
                double peak = reporter.counter(std::string("BM_Open") + mb, "peak_per_MB");
                if (peak > 0)
                    std::printf("peak memory while opening BM_Open%s: %.2f x the file (target at "
                                "most %.1f)%s\n",
                                mb, peak, target, peak <= target ? "" : "  MISSED");
            }
    }
    if (double paired = reporter.counter("BM_OpenUtf8Paired/20", "ratio_per_byte"); paired > 0)
        std::printf(
            "ratio per byte of the file, BM_OpenUtf8/20 / BM_Open/20, taken in turns = %.2f "
            "(target at most 1.20)%s; of the whole times %.2f\n",
            paired, paired <= 1.2 ? "" : "  MISSED",
            reporter.counter("BM_OpenUtf8Paired/20", "ratio"));
    if (double peak = reporter.counter("BM_OpenWithReader/20", "peak_per_MB"); peak > 0)
        std::printf("peak memory while opening BM_OpenWithReader/20 with a screen reader: %.2f x "
                    "the file (target at most 3.0)%s\n",
                    peak, peak <= 3.0 ? "" : "  MISSED");
    reporter.printGrowth("BM_Open", {1, 10, 20, 100});
    reporter.printGrowth("BM_OpenUtf8", {1, 10, 20, 100});
    reporter.printGrowth("BM_OpenFloor", {1, 10, 20, 100});
    printKeyRatios(reporter);
    reporter.printRatio("BM_OpenOneLine/100", "BM_Open/100", 2.0);
    for (const char* name : {"BM_OneLineEnd/100", "BM_OneLineHome/100", "BM_OneLineType/100"})
        printWithin(reporter, name, 100);
    reporter.printRatio("BM_FillTagList/0", "BM_FillTagListFloor/0", 3.0);
    for (const char* mb : {"/1", "/10", "/100"})
        reporter.printRatio(std::string("BM_FillTagList") + mb,
                            std::string("BM_FillTagListFloor") + mb);
    reporter.printGrowth("BM_FillTagList");
    reporter.printGrowth("BM_FillTagListFloor");
    printWithin(reporter, "BM_HugeEntryPick", 1000);
    app.reset();
    return rc;
}
