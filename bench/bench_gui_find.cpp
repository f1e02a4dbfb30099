// Find and replace in the editor window, in a 20 MB Russian document, each measure against a
// floor taken in the same run:
// - F3 with the next match near, at the far end of the document, and nowhere (the whole
//   document searched, round the end and back), with the repaint it brings, against one
//   memory scan of the document's text (memchr for a byte it lacks);
// - a keystroke in the find field, searching as it is typed (a common letter whose first
//   match is near, and a letter that makes the pattern found nowhere), and one slice of the
//   count of matches that follows in the background, against the same scan;
// - "Заменить все" over 100,000 matches, against building the replaced text in memory;
// - for the growth, F3 finding nothing in documents of 1, 10 and 100 MB.
#include "Documents.h"
#include "Editor.h"
#include "Ratio.h"

#include <core/Text.h>
#include <core/TextSearch.h>
#include <forms/FindBar.h>
#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <vcl/Application.h>
#include <vcl/Dialogs.h>
#include <vcl/Timer.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using Sci = QsciScintillaBase;
constexpr std::size_t kMB = 1000 * 1000;

QTemporaryDir* folder = nullptr;
std::string openPath;

vcl::TMemo* pane() { return Form1->Memo2; }
TFindBar* bar() { return Form1->findChild<TFindBar*>("FindBar"); }
void paint(QWidget* w) { static_cast<QAbstractScrollArea*>(w)->viewport()->repaint(); }

// The Russian page in Windows-1251; "replaceable" has 100,000 lines that start with the word
// to replace, spread evenly, and "far" one word found nowhere else, at its very end.
std::string documentPath(std::size_t mb, const std::string& kind) {
    static std::map<std::pair<std::size_t, std::string>, std::string> made;
    std::string& path = made[{mb, kind}];
    if (!path.empty())
        return path;
    std::string bytes = bench::russianDocument(mb * kMB);
    if (kind == "replaceable") {
        const std::string word = core::cp1251::encodeFromUtf8("ЗАМЕНА ");
        std::string out;
        out.reserve(bytes.size() + 100000 * word.size());
        std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        std::size_t every = std::max<std::size_t>(1, lines / 100000), line = 0, placed = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            out += bytes[i];
            if (bytes[i] == '\n' && ++line % every == 0 && placed < 100000) {
                out += word;
                ++placed;
            }
        }
        bytes = std::move(out);
    } else if (kind == "far") {
        bytes += core::cp1251::encodeFromUtf8("<p>Искомое</p>\r\n");
    }
    path = folder->filePath(QStringLiteral("%1-%2.htm").arg(mb).arg(QString::fromStdString(kind)))
               .toStdString();
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

void open(std::size_t mb, const std::string& kind) {
    openPath = documentPath(mb, kind);
    Form1->ToolButton1->click();
    pane()->setFocus();
    paint(pane());
}

// What the find field holds, set as a user would leave it, the bar closed again.
void lookFor(const std::string& utf8) {
    QTest::keyClick(pane(), Qt::Key_F, Qt::ControlModifier);
    bar()->FindEdit->Text = utf8;
    QTest::keyClick(bar()->FindEdit, Qt::Key_Escape);
}

void caretAtStart() {
    pane()->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
    paint(pane());
}

void findNext(benchmark::State& state, std::size_t mb, const std::string& kind,
              const std::string& what) {
    open(mb, kind == "far" ? "far" : "plain");
    lookFor(what);
    for (auto _ : state) {
        caretAtStart();
        state.SetIterationTime(bench::timed([] {
            QTest::keyClick(pane(), Qt::Key_F3);
            paint(pane());
            bar()->repaint();
        }));
    }
    const bool found = pane()->SelectionEnd() > pane()->SelectionStart();
    if (found != (kind != "none"))
        state.SkipWithError("the search did not end as it should");
    QTest::keyClick(bar()->FindEdit, Qt::Key_Escape);
}

void BM_FindNextNear(benchmark::State& state) { findNext(state, 20, "near", "страница"); }
void BM_FindNextFar(benchmark::State& state) { findNext(state, 20, "far", "искомое"); }
void BM_FindNextNone(benchmark::State& state) {
    findNext(state, static_cast<std::size_t>(state.range(0)), "none", "нетутакого");
}

// The least any search must do: read the text once.
void BM_ScanFloor(benchmark::State& state) {
    open(static_cast<std::size_t>(state.range(0)), "plain");
    for (auto _ : state) {
        const std::string_view text = pane()->utf8Text();
        benchmark::DoNotOptimize(std::memchr(text.data(), '\x01', text.size()));
    }
}

void typeInto(QWidget* w, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// A letter typed into the field after what it holds, with the repaint of the pane and the
// bar; the letter is taken out again untimed.
void fieldKey(benchmark::State& state, const std::string& before, const QString& letter) {
    open(20, "plain");
    QTest::keyClick(pane(), Qt::Key_F, Qt::ControlModifier);
    bar()->FindEdit->Text = before;
    for (auto _ : state) {
        caretAtStart();
        bar()->FindEdit->setFocus();
        bar()->FindEdit->end(false);
        state.SetIterationTime(bench::timed([&] {
            typeInto(bar()->FindEdit, letter);
            paint(pane());
            bar()->repaint();
        }));
        QTest::keyClick(bar()->FindEdit, Qt::Key_Backspace);
    }
    QTest::keyClick(bar()->FindEdit, Qt::Key_Escape);
}

void BM_FieldKeyFirstLetter(benchmark::State& state) { fieldKey(state, "", QStringLiteral("о")); }
void BM_FieldKeyNotFound(benchmark::State& state) {
    fieldKey(state, "страниц", QStringLiteral("ъ"));
}

// After the first letter, the count goes on a slice at a time between events: one slice.
void BM_CountSlice(benchmark::State& state) {
    open(20, "plain");
    QTest::keyClick(pane(), Qt::Key_F, Qt::ControlModifier);
    for (auto _ : state) {
        state.PauseTiming();
        bar()->FindEdit->Text = "";
        caretAtStart();
        typeInto(bar()->FindEdit, QStringLiteral("о"));
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
    QTest::keyClick(bar()->FindEdit, Qt::Key_Escape);
}

void BM_ReplaceAll(benchmark::State& state) {
    std::string said;
    for (auto _ : state) {
        state.PauseTiming();
        open(20, "replaceable");
        QTest::keyClick(pane(), Qt::Key_H, Qt::ControlModifier);
        bar()->FindEdit->Text = "замена";
        bar()->ReplaceEdit->Text = "подмена";
        state.ResumeTiming();
        QTest::mouseClick(bar()->ReplaceAllButton, Qt::LeftButton);
        paint(pane());
        bar()->repaint();
        state.PauseTiming();
        said = bar()->StatusLabel->Caption;
        QTest::keyClick(bar()->FindEdit, Qt::Key_Escape);
        state.ResumeTiming();
    }
    if (said != "Заменено: 100000")
        state.SkipWithError(("the replacement said: " + said).c_str());
}

// The replaced text made in memory, the matches found by the same search: the least work
// that produces the new text.
void BM_ReplaceAllFloor(benchmark::State& state) {
    open(20, "replaceable");
    const std::string text(pane()->utf8Text());
    const core::search::Pattern p("замена", {});
    const std::string with = "подмена";
    for (auto _ : state) {
        std::string out;
        out.reserve(text.size() + 100000 * 2);
        std::size_t from = 0;
        for (std::size_t at = p.next(text, 0, text.size()); at != std::string::npos;
             at = p.next(text, from, text.size())) {
            out.append(text, from, at - from).append(with);
            from = at + p.length();
        }
        out.append(text, from, std::string::npos);
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(BM_FindNextNear)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_FindNextFar)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_FindNextNone)
    ->Arg(1)
    ->Arg(10)
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloor)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldKeyFirstLetter)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_FieldKeyNotFound)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_CountSlice)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    bench::EditorProgram program(&openPath);
    folder = &program.dir;

    bench::RatioReporter reporter;
    const int rc = bench::runAll(argc, argv, reporter);
    for (const char* name : {"BM_FindNextNear", "BM_FindNextFar", "BM_FindNextNone/20"}) {
        reporter.printRatio(name, "BM_ScanFloor/20");
        bench::printWithin(reporter, name, 50);
    }
    for (const char* name : {"BM_FieldKeyFirstLetter", "BM_FieldKeyNotFound", "BM_CountSlice"}) {
        reporter.printRatio(name, "BM_ScanFloor/20");
        bench::printWithin(reporter, name, 16);
    }
    reporter.printRatio("BM_ReplaceAll", "BM_ReplaceAllFloor");
    bench::printWithin(reporter, "BM_ReplaceAll", 1000);
    for (const char* mb : {"/1", "/10", "/100"})
        reporter.printRatio(std::string("BM_FindNextNone") + mb, std::string("BM_ScanFloor") + mb);
    reporter.printGrowth("BM_FindNextNone");
    reporter.printGrowth("BM_ScanFloor");
    return rc;
}
