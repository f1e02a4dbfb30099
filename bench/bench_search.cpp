// The search of the library over the library the build writes (build/library, 937 files):
// reading it into the three indexes, and one keystroke of a query being typed, against a
// floor that only reads every file of the library, raw, by its exact path.
#include "Ratio.h"

#include "core/Cp1251.h"
#include "core/LibraryIndex.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;
using core::search::Part;

const std::string kLibrary = TEGOPLET_BINARY_DIR "/library";

const std::vector<std::string>& libraryFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        for (const auto& e : fsys::recursive_directory_iterator(kLibrary))
            if (e.is_regular_file())
                out.push_back(e.path().string());
        return out;
    }();
    return files;
}

std::size_t readRaw(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(n);
    ::close(fd);
    return total;
}

void Floor_ReadEveryFileRaw(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& f : libraryFiles())
            bytes += readRaw(f, buffer);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = static_cast<double>(libraryFiles().size());
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes));
}

const std::vector<core::search::LibraryIndex>& indexes() {
    static const std::vector<core::search::LibraryIndex> all = [] {
        std::vector<core::search::LibraryIndex> out;
        for (Part p : {Part::Tags, Part::Css, Part::Dhtml})
            out.push_back(core::search::readPart(kLibrary, p));
        return out;
    }();
    return all;
}

void Search_ReadWholeLibrary(benchmark::State& state) {
    std::size_t entries = 0;
    for (auto _ : state) {
        entries = 0;
        for (Part p : {Part::Tags, Part::Css, Part::Dhtml})
            entries += core::search::readPart(kLibrary, p).size();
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
        for (const char* q : {"выравнивание по оси", "background", "цвет фона", "onclick",
                              "таблица", "е"}) {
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

void printAbsolute(const bench::RatioReporter& reporter, const char* name, const char* what,
                   double targetMs) {
    const double ms = reporter.seconds(name) * 1e3;
    if (ms <= 0)
        return;
    std::printf("%s: %.3f ms (target under %.0f ms)%s\n", what, ms, targetMs,
                ms < targetMs ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    // Reading the indexes folds and sorts every word of every file; a keystroke reads no file
    // and so costs a small part of reading the library once.
    reporter.printRatio("Search_ReadWholeLibrary", "Floor_ReadEveryFileRaw", 20);
    reporter.printRatio("Search_KeystrokeWholeLibrary", "Floor_ReadEveryFileRaw", 0.25);
    printAbsolute(reporter, "Search_ReadWholeLibrary", "the three indexes read", 300);
    printAbsolute(reporter, "Search_KeystrokeCss", "a keystroke, CSS", 50);
    printAbsolute(reporter, "Search_KeystrokeWholeLibrary", "a keystroke, whole library", 50);
    return rc;
}
