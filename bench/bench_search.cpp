// The search of the library over the library the build writes (build/library, 937 files):
// reading it into the three indexes, and one keystroke of a query being typed, against a
// floor that only reads every file of the library, raw, by its exact path.
#include "Library.h"
#include "Ratio.h"

#include "core/Cp1251.h"
#include "core/LibraryIndex.h"

#include <string>
#include <vector>

namespace {

using bench::kBuiltLibrary;
using core::search::Part;

void Floor_ReadEveryFileRaw(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = bench::readEveryFileRaw();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = static_cast<double>(bench::libraryFiles().size());
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes));
}

const std::vector<core::search::LibraryIndex>& indexes() {
    static const std::vector<core::search::LibraryIndex> all = [] {
        std::vector<core::search::LibraryIndex> out;
        for (Part p : {Part::Tags, Part::Css, Part::Dhtml})
            out.push_back(core::search::readPart(kBuiltLibrary, p));
        return out;
    }();
    return all;
}

void Search_ReadWholeLibrary(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (Part p : {Part::Tags, Part::Css, Part::Dhtml})
            entries += core::search::readPart(kBuiltLibrary, p).size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
    if (entries < 900)
        state.SkipWithError("the built library is not there: build the library target first");
}

// Every prefix of the queries, as they are typed: Russian and English, one and two words.
const std::vector<std::string>& keystrokes() {
    static const std::vector<std::string> typed = [] {
        std::vector<std::string> out;
        for (const char* q :
             {"выравнивание по оси", "background", "цвет фона", "onclick", "таблица", "е"}) {
            const std::string query = core::cp1251::encodeFromUtf8(q);
            for (std::size_t n = 1; n <= query.size(); ++n)
                out.push_back(query.substr(0, n));
        }
        return out;
    }();
    return typed;
}

// One keystroke: the query so far over the indexes given, the hits counted.
void keystroke(benchmark::State& state, std::initializer_list<int> parts) {
    const auto& all = indexes();
    const auto& typed = keystrokes();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        for (int p : parts)
            hits += all[static_cast<std::size_t>(p)].find(typed[i]).size();
        i = (i + 1) % typed.size();
        benchmark::DoNotOptimize(hits);
    }
}

void Search_KeystrokeCss(benchmark::State& state) { keystroke(state, {1}); }
void Search_KeystrokeWholeLibrary(benchmark::State& state) { keystroke(state, {0, 1, 2}); }

// One unit for all, since the ratios compare the times as they are reported.
BENCHMARK(Floor_ReadEveryFileRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(Search_ReadWholeLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(Search_KeystrokeCss)->Unit(benchmark::kMicrosecond);
BENCHMARK(Search_KeystrokeWholeLibrary)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    // Reading the indexes folds and sorts every word of every file; a keystroke reads no file
    // and so costs a small part of reading the library once.
    reporter.printRatio("Search_ReadWholeLibrary", "Floor_ReadEveryFileRaw", 20);
    reporter.printRatio("Search_KeystrokeWholeLibrary", "Floor_ReadEveryFileRaw", 0.25);
    reporter.printTime("Search_ReadWholeLibrary", "the three indexes read", 300);
    reporter.printTime("Search_KeystrokeCss", "a keystroke, CSS", 50);
    reporter.printTime("Search_KeystrokeWholeLibrary", "a keystroke, whole library", 50);
    return rc;
}
