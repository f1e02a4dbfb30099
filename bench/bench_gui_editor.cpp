// Opening a 20 MB document into the editor pane and filling the tag list from a 100,000-line
// list file, each against its floor measured in the same run: the already decoded text set
// into a bare QScintilla widget, and the core's own parse of the same list file.
#include "Ratio.h"

#include <core/Cp1251.h>
#include <core/FileOps.h>
#include <core/LineList.h>
#include <core/Text.h>
#include <forms/Unit1.h>
#include <forms/Windows.h>
#include <vcl/Application.h>
#include <vcl/Timer.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

QTemporaryDir* folder = nullptr;
std::string documentPath;
std::string listPath;
std::string documentUtf8;

void writeFile(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// About 20 MB of HTML with Russian text, in Windows-1251 with CR LF.
std::string makeDocument() {
    const std::string line = core::cp1251::encodeFromUtf8(
        "<p class=\"text\">Тегоплёт: строка документа с <b>разметкой</b> and Latin words</p>\r\n");
    std::string doc;
    doc.reserve(20 * 1024 * 1024 + line.size());
    while (doc.size() < 20 * 1024 * 1024)
        doc += line;
    return doc;
}

std::string makeList() {
    std::string list;
    for (int i = 0; i < 100000; ++i)
        list.append("tag").append(std::to_string(i)).append("\r\n");
    return list;
}

void BM_OpenDocument(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Form1->Memo2->Lines->Clear();
        state.ResumeTiming();
        Form1->ToolButton1->click();
    }
    if (Form1->Memo2->utf8Text().size() != documentUtf8.size())
        state.SkipWithError("the document did not arrive");
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(documentUtf8.size()));
}

void BM_OpenDocumentFloor(benchmark::State& state) {
    QsciScintilla bare;
    bare.setUtf8(true);
    for (auto _ : state) {
        state.PauseTiming();
        bare.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        state.ResumeTiming();
        bare.SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, documentUtf8.c_str());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(documentUtf8.size()));
}

void BM_FillTagList(benchmark::State& state) {
    for (auto _ : state) {
        Form1->ListBox1->Items->LoadFromFile(listPath);
        // Counted until the list has been laid out and painted.
        QCoreApplication::processEvents();
    }
    if (Form1->ListBox1->Items->Count != 100000)
        state.SkipWithError("the list did not fill");
}

void BM_FillTagListFloor(benchmark::State& state) {
    for (auto _ : state) {
        core::LineList lines = core::LineList::parse(core::fs::readWholeFile(listPath));
        benchmark::DoNotOptimize(lines.size());
    }
}

BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocumentFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTagList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTagListFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    QTemporaryDir dir;
    folder = &dir;
    QDir::setCurrent(dir.path());
    std::string doc = makeDocument();
    documentPath = dir.filePath("page.htm").toStdString();
    writeFile(documentPath, doc);
    documentUtf8 = core::text::normaliseToUtf8(doc);
    listPath = dir.filePath("list.txt").toStdString();
    writeFile(listPath, makeList());

    // The program in an empty folder: its start-up reports go nowhere, the splash is brief,
    // and the open dialog always confirms the document.
    vcl::setErrorBox([](const std::string&, const std::string&) {});
    vcl::TTimer::setIntervalSeam([](const vcl::TTimer&, int) { return 1; });
    vcl::TFileDialog::setSeam([](const vcl::TFileDialog&) { return documentPath; });
    auto app = std::make_unique<vcl::TApplication>();
    CreateWindows();
    Form1->Show();

    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    if (reporter.time("BM_OpenDocument") > 0)
        reporter.printRatio("BM_OpenDocument", "BM_OpenDocumentFloor", 1.5);
    if (reporter.time("BM_FillTagList") > 0)
        reporter.printRatio("BM_FillTagList", "BM_FillTagListFloor", 3.0);
    app.reset();
    return rc;
}
