// The two hot paths of the library: splitting a large list file into entries, and turning a
// large document into the editor pane's text. Each is measured against a floor that does
// the least work any implementation must do over the same bytes.
#include "Ratio.h"

#include "core/Cp1251.h"
#include "core/LineList.h"
#include "core/Text.h"

#include <cstring>
#include <random>

namespace {

// A list file of about 10 MB: short names, Latin and Cyrillic, CR LF breaks.
const std::string& listFile() {
    static const std::string content = [] {
        std::mt19937 random(42);
        std::string s;
        const char* stems[] = {"table", "\xF2\xE0\xE1\xEB\xE8\xF6\xE0", "input", "a", "blockquote",
                               "\xF1\xF1\xFB\xEB\xEA\xE0"};
        while (s.size() < 10 * 1000 * 1000) {
            s += stems[random() % 6];
            s += std::to_string(random() % 1000);
            s += "\r\n";
        }
        return s;
    }();
    return content;
}

// A document of about 20 MB: HTML markup with Russian text and mixed line breaks.
const std::string& document() {
    static const std::string content = [] {
        std::string s;
        const std::string lines[] = {
            "<p class=\"note\">\xCF\xF0\xE8\xEC\xE5\xF0 \xF2\xE5\xEA\xF1\xF2\xE0 "
            "\xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC \xFF\xE7\xFB\xEA\xE5 &mdash; "
            "and some English words.</p>\r\n",
            "  <td align=\"center\" width=\"120\"><a href=\"page.htm\">link</a></td>\n",
            "<!-- comment line in the markup of a table row -->\r\n",
        };
        for (std::size_t i = 0; s.size() < 20 * 1000 * 1000; ++i)
            s += lines[i % 3];
        return s;
    }();
    return content;
}

void ListFloor_MemchrScan(benchmark::State& state) {
    const std::string& s = listFile();
    for (auto _ : state) {
        std::size_t lines = 0;
        const char* p = s.data();
        const char* end = p + s.size();
        while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
            p = static_cast<const char*>(hit) + 1;
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * s.size()));
}

void ListFill_Parse(benchmark::State& state) {
    const std::string& s = listFile();
    for (auto _ : state) {
        // The file's bytes are handed over by the read, not copied; so the copy is not timed.
        state.PauseTiming();
        std::string bytes = s;
        state.ResumeTiming();
        core::LineList list = core::LineList::parse(std::move(bytes));
        benchmark::DoNotOptimize(list.size());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * s.size()));
}

void TextFloor_Memcpy(benchmark::State& state) {
    const std::string& s = document();
    for (auto _ : state) {
        std::string copy(s.size(), '\0');
        std::memcpy(copy.data(), s.data(), s.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * s.size()));
}

void TextLoad_DecodeNormalise(benchmark::State& state) {
    const std::string& s = document();
    for (auto _ : state) {
        std::string text = core::text::normaliseToUtf8(s);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * s.size()));
}

BENCHMARK(ListFloor_MemchrScan)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFill_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(TextFloor_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLoad_DecodeNormalise)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    reporter.printRatio("ListFill_Parse", "ListFloor_MemchrScan", 3.0);
    reporter.printRatio("TextLoad_DecodeNormalise", "TextFloor_Memcpy");
    double seconds = reporter.time("TextLoad_DecodeNormalise") / 1e3; // reported in ms
    if (seconds > 0)
        std::printf("decode + normalise: %.2f GB/s (target at least 1 GB/s)\n",
                    static_cast<double>(document().size()) / seconds / 1e9);
    return rc;
}
