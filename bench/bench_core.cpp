// The hot paths of the library: splitting a large list file into entries, turning a large
// document into the editor pane's text, and deciding a document's encoding. Each is measured
// against a floor that does the least work any implementation must do over the same bytes, at 1, 10
// and 100 MB (and the document also at 20 MB, the size its targets are set for).
#include "Documents.h"
#include "Memory.h"
#include "Ratio.h"

#include "core/Cp1251.h"
#include "core/Encoding.h"
#include "core/LineList.h"
#include "core/Text.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kMB = 1000 * 1000;

// A list file: short names, Latin and Cyrillic, CR LF breaks.
const std::string& listFile(std::size_t mb) {
    static std::map<std::size_t, std::string> made;
    std::string& s = made[mb];
    if (s.empty()) {
        std::mt19937 random(42);
        const char* stems[] = {"table",      "\xF2\xE0\xE1\xEB\xE8\xF6\xE0", "input", "a",
                               "blockquote", "\xF1\xF1\xFB\xEB\xEA\xE0"};
        while (s.size() < mb * kMB) {
            s += stems[random() % 6];
            s += std::to_string(random() % 1000);
            s += "\r\n";
        }
    }
    return s;
}

const std::string& russian(std::size_t mb) {
    static std::map<std::size_t, std::string> made;
    std::string& s = made[mb];
    if (s.empty())
        s = bench::russianDocument(mb * kMB);
    return s;
}

const std::string& ascii(std::size_t mb) {
    static std::map<std::size_t, std::string> made;
    std::string& s = made[mb];
    if (s.empty())
        s = bench::asciiDocument(mb * kMB);
    return s;
}

// The Russian page as UTF-8, the same text in more bytes.
const std::string& russianUtf8(std::size_t mb) {
    static std::map<std::size_t, std::string> made;
    std::string& s = made[mb];
    if (s.empty())
        s = core::cp1251::decodeToUtf8(russian(mb));
    return s;
}

void setSizeCounters(benchmark::State& state, std::size_t bytes, double peak) {
    state.SetBytesProcessed(static_cast<long long>(state.iterations() * bytes));
    if (peak >= 0)
        state.counters["peak_per_MB"] = peak / static_cast<double>(bytes);
}

// The floor of a split: the first NUL found by the C library's own scan, then one pass that
// marks CR and LF sixty-four bytes at a time and writes one span per entry into a table as
// large as the parse reserves. Nothing less builds the same entries.
std::vector<core::LineList::Span> vectorScan(const std::string& s) {
    std::vector<core::LineList::Span> spans;
    spans.reserve(s.size() / 4 + 16);
    const char* p = s.data();
    const void* nul = std::memchr(p, '\0', s.size());
    const std::size_t size =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - p) : s.size();
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    std::size_t start = 0, i = 0;
    auto brk = [&](std::size_t at) {
        if (at < start)
            return;
        spans.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(at - start)});
        start = at + 1 + (p[at] == '\r' && at + 1 < size && p[at + 1] == '\n');
    };
    for (; i + 64 <= size; i += 64) {
        std::uint64_t m = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
            m |= std::uint64_t(static_cast<unsigned>(
                     _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)))))
                 << (16 * k);
        }
        for (; m; m &= m - 1)
            brk(i + static_cast<std::size_t>(std::countr_zero(m)));
    }
    for (; i < size; ++i)
        if (p[i] == '\r' || p[i] == '\n')
            brk(i);
    if (start < size)
        spans.push_back(
            {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(size - start)});
    if (nul && size == 0)
        spans.push_back({0, 0});
    return spans;
}

void ListFloor_VectorScan(benchmark::State& state) {
    const std::string& s = listFile(static_cast<std::size_t>(state.range(0)));
    std::vector<core::LineList::Span> spans;
    for (auto _ : state) {
        // What was built is let go outside the timing, on both sides.
        state.PauseTiming();
        spans = {};
        state.ResumeTiming();
        spans = vectorScan(s);
        benchmark::DoNotOptimize(spans.data());
    }
    spans = {};
    bench::PeakMeter meter;
    {
        std::string bytes = s; // what the read hands over
        std::vector<core::LineList::Span> held = vectorScan(bytes);
        benchmark::DoNotOptimize(held.data());
        setSizeCounters(state, s.size(), meter.peakBytes());
    }
}

void ListFill_Parse(benchmark::State& state) {
    const std::string& s = listFile(static_cast<std::size_t>(state.range(0)));
    core::LineList list;
    for (auto _ : state) {
        // The file's bytes are handed over by the read, not copied; so the copy is not timed,
        // nor is letting go of the list before.
        state.PauseTiming();
        list = core::LineList();
        std::string bytes = s;
        state.ResumeTiming();
        list = core::LineList::parse(std::move(bytes));
        benchmark::DoNotOptimize(list.size());
    }
    list = core::LineList();
    if (core::LineList::parse(s).size() != vectorScan(s).size())
        state.SkipWithError("the parse and its floor disagree");
    bench::PeakMeter meter;
    {
        core::LineList held = core::LineList::parse(std::string(s));
        benchmark::DoNotOptimize(held.size());
        setSizeCounters(state, s.size(), meter.peakBytes());
    }
}

void TextFloor_Memcpy(benchmark::State& state) {
    const std::string& s = russian(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<char[]> copy(new char[s.size()]);
        std::memcpy(copy.get(), s.data(), s.size());
        benchmark::DoNotOptimize(copy.get());
    }
    setSizeCounters(state, s.size(), -1);
}

// What the editor pane does with a file's bytes before they reach it: read them a piece at
// a time to size the text (for its capacity and to allocate it once), then again to decode
// them. Here the pieces come from memory, copied out as a read copies them.
std::size_t decodeAsThePaneDoes(const std::string& bytes) {
    std::size_t at = 0;
    const core::text::ReadPiece read = [&](char* out, std::size_t room) {
        std::size_t n = std::min(room, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return n;
    };
    core::text::Sizes sizes = core::text::measure(read);
    benchmark::DoNotOptimize(sizes);
    at = 0;
    std::size_t total = 0;
    core::text::decode(
        read,
        [&](std::string_view piece) {
            benchmark::DoNotOptimize(piece.data());
            total += piece.size();
            return true;
        },
        std::min<std::size_t>(256 << 10, sizes.utf8));
    return total;
}

void decode(benchmark::State& state, const std::string& s) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeAsThePaneDoes(s));
    if (decodeAsThePaneDoes(s) != core::text::normaliseToUtf8(s).size())
        state.SkipWithError("the pieces do not add up to the text");
    state.counters["cyrillic_share"] = bench::cyrillicShare(s);
    bench::PeakMeter meter;
    decodeAsThePaneDoes(s);
    setSizeCounters(state, s.size(), meter.peakBytes());
}

void TextDecode_Russian(benchmark::State& state) {
    decode(state, russian(static_cast<std::size_t>(state.range(0))));
}

void TextDecode_Ascii(benchmark::State& state) {
    decode(state, ascii(static_cast<std::size_t>(state.range(0))));
}

// Deciding the encoding as the pane does, from pieces copied out as a read copies them: a
// UTF-8 page is checked to its end, a Windows-1251 one is settled by its first letter.
core::encoding::Encoding detectAsThePaneDoes(const std::string& bytes) {
    std::size_t at = 0;
    return core::encoding::detect([&](char* out, std::size_t room) {
               const std::size_t n = std::min(room, bytes.size() - at);
               std::memcpy(out, bytes.data() + at, n);
               at += n;
               return n;
           })
        .encoding;
}

void detect(benchmark::State& state, const std::string& s, core::encoding::Encoding expected) {
    for (auto _ : state)
        benchmark::DoNotOptimize(detectAsThePaneDoes(s));
    if (detectAsThePaneDoes(s) != expected)
        state.SkipWithError("the encoding was not the one expected");
    setSizeCounters(state, s.size(), -1);
}

// The floor of a detection: the same bytes copied out in the same pieces, and nothing more.
void DetectFloor_Pieces(benchmark::State& state) {
    const std::string& s = russianUtf8(static_cast<std::size_t>(state.range(0)));
    std::unique_ptr<char[]> piece(new char[128 * 1024]);
    for (auto _ : state) {
        for (std::size_t at = 0; at < s.size(); at += 128 * 1024) {
            std::memcpy(piece.get(), s.data() + at,
                        std::min<std::size_t>(128 * 1024, s.size() - at));
            benchmark::DoNotOptimize(piece.get());
        }
    }
    setSizeCounters(state, s.size(), -1);
}

void Detect_RussianUtf8(benchmark::State& state) {
    detect(state, russianUtf8(static_cast<std::size_t>(state.range(0))),
           core::encoding::Encoding::Utf8);
}
void Detect_RussianWindows1251(benchmark::State& state) {
    detect(state, russian(static_cast<std::size_t>(state.range(0))),
           core::encoding::Encoding::Windows1251);
}
void Detect_Ascii(benchmark::State& state) {
    detect(state, ascii(static_cast<std::size_t>(state.range(0))),
           core::encoding::Encoding::Windows1251);
}

BENCHMARK(DetectFloor_Pieces)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Detect_RussianUtf8)->Arg(1)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Detect_RussianWindows1251)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(Detect_Ascii)->Arg(20)->Unit(benchmark::kMillisecond);

BENCHMARK(ListFloor_VectorScan)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFill_Parse)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(TextFloor_Memcpy)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(TextDecode_Russian)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(TextDecode_Ascii)->Arg(1)->Arg(10)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void printSpeed(const bench::RatioReporter& reporter, const char* name, std::size_t bytes,
                const char* what, double target) {
    double seconds = reporter.seconds(name);
    if (seconds <= 0)
        return;
    double speed = static_cast<double>(bytes) / seconds / 1e9;
    std::printf("%s: %.2f GB/s (target at least %.1f GB/s)%s\n", what, speed, target,
                speed >= target ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    int rc = bench::runAll(argc, argv, reporter);
    for (const char* mb : {"/1", "/10", "/100"})
        reporter.printRatio(std::string("ListFill_Parse") + mb,
                            std::string("ListFloor_VectorScan") + mb, 1.5);
    reporter.printRatio("TextDecode_Russian/20", "TextFloor_Memcpy/20");
    printSpeed(reporter, "TextDecode_Russian/20", russian(20).size(),
               "decode + normalise, Russian text", 1.0);
    printSpeed(reporter, "TextDecode_Ascii/20", ascii(20).size(),
               "decode + normalise, mostly ASCII text", 1.5);
    reporter.printRatio("Detect_RussianUtf8/20", "DetectFloor_Pieces/20");
    printSpeed(reporter, "Detect_RussianUtf8/20", russianUtf8(20).size(),
               "encoding detection, Russian text in UTF-8 (checked to its end)", 2.0);
    printSpeed(reporter, "Detect_RussianWindows1251/20", russian(20).size(),
               "encoding detection, Russian text in Windows-1251", 2.0);
    printSpeed(reporter, "Detect_Ascii/20", ascii(20).size(),
               "encoding detection, mostly ASCII text (checked to its end)", 2.0);
    for (const char* name : {"ListFloor_VectorScan", "ListFill_Parse", "TextDecode_Russian",
                             "TextDecode_Ascii", "DetectFloor_Pieces", "Detect_RussianUtf8"})
        reporter.printGrowth(name);
    return rc;
}
