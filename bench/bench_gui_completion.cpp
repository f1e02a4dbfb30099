// The reference at hand in the editor pane, over the shipped library and a 20 MB Russian page,
// each measure against a floor taken in the same run:
// - the key that brings an offer of tags ("a" after "<t"), with the definition read and the
//   pane, the list and the note painted, in the middle and at the end of the page, against
//   the same key typed at the same place by the pane without offers (the floor);
// - a letter typed into the page's text, where the place is looked at and nothing is offered,
//   against the same floor;
// - F1 on a tag's name, which shows its description in the tag pane, against a pick of the
//   same entry in the tag list.
#include "Documents.h"
#include "Ratio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <cstdio>
#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <functional>
#include <string>
#include <vcl/Application.h>
#include <vcl/Timer.h>

namespace {

using Sci = QsciScintillaBase;
constexpr std::size_t kMB = 1000 * 1000;

vcl::TMemo* pane() { return Form1->Memo2; }

double timed(const std::function<void()>& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// What the user sees after a key: the pane, and the offer's list and note where shown.
void paint() {
    pane()->viewport()->repaint();
    for (QListWidget* list : pane()->findChildren<QListWidget*>(Qt::FindDirectChildrenOnly))
        if (list->isVisible())
            list->viewport()->repaint();
    for (QWidget* note : pane()->findChildren<QWidget*>(QStringLiteral("OfferNote")))
        if (note->isVisible())
            note->repaint();
    Form1->Memo1->viewport()->repaint();
}

enum class Where { Middle, End };

void placeCaret(Where where) {
    vcl::TMemo* m = pane();
    long position = m->SendScintilla(Sci::SCI_GETLENGTH);
    if (where == Where::Middle) {
        const long lines = m->SendScintilla(Sci::SCI_GETLINECOUNT);
        // At the end of a line of text, where a tag would be typed.
        position =
            m->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lines / 2));
    }
    m->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
    paint();
}

void undoTyping(int characters) {
    pane()->CloseOffer();
    for (int i = 0; i < characters; ++i)
        QTest::keyClick(pane(), Qt::Key_Backspace);
    paint();
}

// The key that narrows an offer of tags; with withOffers false, the pane does nothing but
// take the key.
void offerKey(benchmark::State& state, Where where, bool withOffers) {
    const vcl::TNotifyEvent offers = pane()->OnTyped;
    if (!withOffers)
        pane()->OnTyped = nullptr;
    for (auto _ : state) {
        placeCaret(where);
        QTest::keyClicks(pane(), "<t");
        paint();
        state.SetIterationTime(timed([] {
            QTest::keyClick(pane(), Qt::Key_A);
            paint();
        }));
        if (withOffers && !pane()->OfferShown())
            state.SkipWithError("no offer came");
        undoTyping(3);
    }
    pane()->OnTyped = offers;
}

void BM_OfferKey(benchmark::State& state) {
    offerKey(state, state.range(0) ? Where::End : Where::Middle, true);
}
void BM_OfferKeyFloor(benchmark::State& state) {
    offerKey(state, state.range(0) ? Where::End : Where::Middle, false);
}

// A letter in the page's text, with offers on: the place is looked at, nothing is offered.
void BM_TextKey(benchmark::State& state) {
    for (auto _ : state) {
        placeCaret(state.range(0) ? Where::End : Where::Middle);
        state.SetIterationTime(timed([] {
            QTest::keyClick(pane(), Qt::Key_A);
            paint();
        }));
        if (pane()->OfferShown())
            state.SkipWithError("an offer came in text");
        undoTyping(1);
    }
}

// F1 on "<table>" typed in the middle of the page, against picking table in the tag list.
int tableRow() {
    for (int i = 0; i < Form1->ListBox1->Items->Count; ++i)
        if (Form1->ListBox1->Items->Strings[i] == "table")
            return i;
    return -1;
}

void BM_LookupKey(benchmark::State& state) {
    placeCaret(Where::Middle);
    QTest::keyClicks(pane(), "<table>");
    pane()->CloseOffer();
    pane()->SendScintilla(Sci::SCI_CHARLEFT);
    pane()->SendScintilla(Sci::SCI_CHARLEFT);
    for (auto _ : state) {
        Form1->ListBox1->ItemIndex = -1;
        Form1->Memo1->Lines->Clear();
        paint();
        state.SetIterationTime(timed([] {
            QTest::keyClick(pane(), Qt::Key_F1);
            paint();
        }));
        if (Form1->ListBox1->ItemIndex != tableRow())
            state.SkipWithError("the tag was not shown");
    }
    pane()->SendScintilla(Sci::SCI_LINEEND);
    undoTyping(7);
}

void BM_LookupKeyFloor(benchmark::State& state) {
    const int row = tableRow();
    for (auto _ : state) {
        Form1->ListBox1->ItemIndex = -1;
        Form1->Memo1->Lines->Clear();
        paint();
        state.SetIterationTime(timed([row] {
            Form1->ListBox1->ItemIndex = row;
            Form1->ListBox1Click(Form1->ListBox1);
            paint();
        }));
    }
}

BENCHMARK(BM_OfferKey)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_OfferKeyFloor)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_TextKey)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_LookupKey)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_LookupKeyFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);

void printWithin(const bench::RatioReporter& reporter, const std::string& name, double targetMs) {
    const double ms = reporter.seconds(name) * 1e3;
    if (ms > 0)
        std::printf("%s: %.2f ms (target under one frame, %.0f ms)%s\n", name.c_str(), ms, targetMs,
                    ms <= targetMs ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    // The library as the build writes it; nothing here writes to it.
    if (!QDir::setCurrent(QStringLiteral(TEGOPLET_LIBRARY_DIR))) {
        std::fprintf(stderr, "no library at %s\n", TEGOPLET_LIBRARY_DIR);
        return 1;
    }
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.htm"));
    {
        const std::string bytes = bench::russianDocument(20 * kMB);
        QFile f(page);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    auto silent = vcl::errorBoxSeam.replace([](const std::string&, const std::string&) {});
    auto brief = vcl::TTimer::intervalSeam.replace([](const vcl::TTimer&, int) { return 1; });
    auto app = std::make_unique<vcl::TApplication>();
    CreateWindows();
    Form1->Show();
    if (!QTest::qWaitForWindowExposed(Form1))
        std::fprintf(stderr, "the editor window did not come on screen\n");
    QApplication::setActiveWindow(Form1);
    pane()->Lines->LoadFromFile(page.toStdString());
    pane()->setFocus();

    bench::RatioReporter reporter;
    const int rc = bench::runAll(argc, argv, reporter);
    for (const char* where : {"/0", "/1"}) {
        reporter.printRatio(std::string("BM_OfferKey") + where,
                            std::string("BM_OfferKeyFloor") + where, 2.0);
        reporter.printRatio(std::string("BM_TextKey") + where,
                            std::string("BM_OfferKeyFloor") + where, 1.5);
        printWithin(reporter, std::string("BM_OfferKey") + where, 16);
    }
    reporter.printRatio("BM_LookupKey", "BM_LookupKeyFloor", 2.0);
    printWithin(reporter, "BM_LookupKey", 16);
    app.reset();
    return rc;
}
