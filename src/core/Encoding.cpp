#include "Encoding.h"

#include "Cp1251.h"
#include "Cpu.h"
#include "Scan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#if defined(__x86_64__)
#include <immintrin.h>
#define TEGOPLET_SSSE3 1
#endif

namespace core::encoding {

std::string_view name(Encoding encoding) {
    switch (encoding) {
    case Encoding::Windows1251:
        return "Windows-1251";
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Utf8Bom:
        return "UTF-8 с BOM";
    case Encoding::Utf16Le:
        return "UTF-16 LE";
    case Encoding::Utf16Be:
        return "UTF-16 BE";
    }
    return {};
}

std::string_view byteOrderMark(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF";
    case Encoding::Utf16Le:
        return "\xFF\xFE";
    case Encoding::Utf16Be:
        return "\xFE\xFF";
    default:
        return {};
    }
}

namespace {

// Input pieces of this size stay in the processor's cache.
constexpr std::size_t kChunk = 128 * 1024;

#if defined(TEGOPLET_SSSE3)
// The check of Keiser and Lemire: each byte with the one before it looked up in three tables
// of sixteen (the high and low half of the first, the high half of the second), whose common
// bits name what is wrong with the pair; a continuation byte that the two or three bytes
// before it do not ask for, or one missing where they do, shows as the bit of two
// continuations in a row.
constexpr std::uint8_t kTooShort = 1 << 0;  // a lead followed by no continuation
constexpr std::uint8_t kTooLong = 1 << 1;   // ASCII followed by a continuation
constexpr std::uint8_t kOverlong3 = 1 << 2; // E0 80..9F
constexpr std::uint8_t kTooLarge = 1 << 3;  // past U+10FFFF
constexpr std::uint8_t kSurrogate = 1 << 4; // ED A0..BF
constexpr std::uint8_t kOverlong2 = 1 << 5; // C0, C1
constexpr std::uint8_t kTooLarge1000 = 1 << 6;
constexpr std::uint8_t kOverlong4 = 1 << 6; // F0 80..8F
constexpr std::uint8_t kTwoContinuations = 1 << 7;
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoContinuations;

alignas(16) constexpr std::uint8_t kFirstHigh[16] = {kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTooLong,
                                                     kTwoContinuations,
                                                     kTwoContinuations,
                                                     kTwoContinuations,
                                                     kTwoContinuations,
                                                     kTooShort | kOverlong2,
                                                     kTooShort,
                                                     kTooShort | kOverlong3 | kSurrogate,
                                                     kTooShort | kTooLarge | kTooLarge1000 |
                                                         kOverlong4};
alignas(16) constexpr std::uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                                    kCarry | kOverlong2,
                                                    kCarry,
                                                    kCarry,
                                                    kCarry | kTooLarge,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                                    kCarry | kTooLarge | kTooLarge1000,
                                                    kCarry | kTooLarge | kTooLarge1000};
alignas(16) constexpr std::uint8_t kSecondHigh[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort};
// A block whose last bytes start a sequence longer than what is left of it: the next block
// must go on with it.
alignas(32) constexpr std::uint8_t kIncompleteAbove[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xDF, 0xBF};

struct Lanes {
    unsigned char* previous;
    unsigned char* error;
    unsigned char* incomplete;
    unsigned char* high;
};

// Blocks of sixteen; stops early once an error is seen. Returns the blocks done.
__attribute__((target("ssse3"))) std::size_t checkWide(const unsigned char* p, std::size_t blocks,
                                                       const Lanes& lanes) {
    const __m128i firstHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstHigh));
    const __m128i firstLow = _mm_load_si128(reinterpret_cast<const __m128i*>(kFirstLow));
    const __m128i secondHigh = _mm_load_si128(reinterpret_cast<const __m128i*>(kSecondHigh));
    const __m128i incompleteAbove =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kIncompleteAbove + 16));
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i third = _mm_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m128i fourth = _mm_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m128i topBit = _mm_set1_epi8(static_cast<char>(0x80));
    __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.previous + 16));
    __m128i error = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.error));
    __m128i incomplete = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.incomplete));
    __m128i high = _mm_setzero_si128();
    std::size_t done = 0;
    while (done < blocks) {
        const std::size_t stop = std::min(blocks, done + 64);
        for (; done < stop; ++done, p += 16) {
            const __m128i input = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(input) == 0) {
                error = _mm_or_si128(error, incomplete);
                incomplete = _mm_setzero_si128();
                previous = input;
                continue;
            }
            high = _mm_or_si128(high, input);
            const __m128i previous1 = _mm_alignr_epi8(input, previous, 15);
            const __m128i special = _mm_and_si128(
                _mm_and_si128(
                    _mm_shuffle_epi8(firstHigh, _mm_and_si128(_mm_srli_epi16(previous1, 4), low4)),
                    _mm_shuffle_epi8(firstLow, _mm_and_si128(previous1, low4))),
                _mm_shuffle_epi8(secondHigh, _mm_and_si128(_mm_srli_epi16(input, 4), low4)));
            const __m128i previous2 = _mm_alignr_epi8(input, previous, 14);
            const __m128i previous3 = _mm_alignr_epi8(input, previous, 13);
            const __m128i mustContinue = _mm_and_si128(
                _mm_or_si128(_mm_subs_epu8(previous2, third), _mm_subs_epu8(previous3, fourth)),
                topBit);
            error = _mm_or_si128(error, _mm_xor_si128(mustContinue, special));
            incomplete = _mm_subs_epu8(input, incompleteAbove);
            previous = input;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) != 0xFFFF)
            break;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.previous + 16), previous);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.error), error);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.incomplete), incomplete);
    *lanes.high |= static_cast<unsigned char>(_mm_movemask_epi8(high) != 0);
    return done;
}

// The same, thirty-two bytes a step.
__attribute__((target("avx2"))) std::size_t checkWider(const unsigned char* p, std::size_t blocks,
                                                       const Lanes& lanes) {
    const __m256i firstHigh =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kFirstHigh)));
    const __m256i firstLow =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kFirstLow)));
    const __m256i secondHigh =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(kSecondHigh)));
    const __m256i incompleteAbove =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kIncompleteAbove));
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i third = _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80));
    const __m256i fourth = _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80));
    const __m256i topBit = _mm256_set1_epi8(static_cast<char>(0x80));
    __m256i previous = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.previous));
    __m256i error = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.error));
    __m256i incomplete = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes.incomplete));
    __m256i high = _mm256_setzero_si256();
    std::size_t done = 0;
    while (done < blocks) {
        const std::size_t stop = std::min(blocks, done + 64);
        for (; done < stop; ++done, p += 32) {
            const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            if (_mm256_movemask_epi8(input) == 0) {
                error = _mm256_or_si256(error, incomplete);
                incomplete = _mm256_setzero_si256();
                previous = input;
                continue;
            }
            high = _mm256_or_si256(high, input);
            // The bytes before each: the halves shift on their own, so the one across the
            // middle comes from a block made of the previous high half and this low half.
            const __m256i across = _mm256_permute2x128_si256(previous, input, 0x21);
            const __m256i previous1 = _mm256_alignr_epi8(input, across, 15);
            const __m256i previous2 = _mm256_alignr_epi8(input, across, 14);
            const __m256i previous3 = _mm256_alignr_epi8(input, across, 13);
            const __m256i special = _mm256_and_si256(
                _mm256_and_si256(
                    _mm256_shuffle_epi8(firstHigh,
                                        _mm256_and_si256(_mm256_srli_epi16(previous1, 4), low4)),
                    _mm256_shuffle_epi8(firstLow, _mm256_and_si256(previous1, low4))),
                _mm256_shuffle_epi8(secondHigh,
                                    _mm256_and_si256(_mm256_srli_epi16(input, 4), low4)));
            const __m256i mustContinue =
                _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(previous2, third),
                                                 _mm256_subs_epu8(previous3, fourth)),
                                 topBit);
            error = _mm256_or_si256(error, _mm256_xor_si256(mustContinue, special));
            incomplete = _mm256_subs_epu8(input, incompleteAbove);
            previous = input;
        }
        if (!_mm256_testz_si256(error, error))
            break;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes.previous), previous);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes.error), error);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes.incomplete), incomplete);
    *lanes.high |= static_cast<unsigned char>(_mm256_movemask_epi8(high) != 0);
    return done;
}
#endif

bool anySet(const unsigned char* bytes, std::size_t n) {
    unsigned char any = 0;
    for (std::size_t i = 0; i < n; ++i)
        any |= bytes[i];
    return any != 0;
}

} // namespace

Utf8Check::Utf8Check() : Utf8Check(32) {}

Utf8Check::Utf8Check(int widest) {
#if defined(TEGOPLET_SSSE3)
    width_ = widest >= 32 && detail::hasAvx2() ? 32 : widest >= 16 && detail::hasSsse3() ? 16 : 1;
#else
    (void)widest;
    width_ = 1;
#endif
}

void Utf8Check::step(const unsigned char* block) {
#if defined(TEGOPLET_SSSE3)
    Lanes lanes{previous_, error_, incomplete_, &high_};
    if (width_ == 32)
        checkWider(block, 1, lanes);
    else
        checkWide(block, 1, lanes);
#else
    (void)block;
#endif
}

// The well-formed sequences, byte by byte: a lead says how many continuations follow and
// the range of the first of them, which rules out overlong forms, surrogates and values past
// U+10FFFF.
void Utf8Check::scalar(std::string_view bytes) {
    for (unsigned char b : bytes) {
        if (bad_)
            return;
        if (need_ > 0) {
            if (b < low_ || b > highest_)
                bad_ = true;
            low_ = 0x80;
            highest_ = 0xBF;
            --need_;
            continue;
        }
        if (b < 0x80)
            continue;
        high_ = 1;
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            low_ = b == 0xE0 ? 0xA0 : 0x80;
            highest_ = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            low_ = b == 0xF0 ? 0x90 : 0x80;
            highest_ = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            bad_ = true;
        }
    }
}

bool Utf8Check::failed() const { return bad_ || anySet(error_, sizeof error_); }

void Utf8Check::feed(std::string_view bytes) {
    if (finished_ || failed())
        return;
    if (width_ == 1) {
        scalar(bytes);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    const std::size_t width = static_cast<std::size_t>(width_);
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(n, width - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        n -= take;
        if (pendingSize_ < width)
            return;
        step(pending_);
        pendingSize_ = 0;
    }
#if defined(TEGOPLET_SSSE3)
    Lanes lanes{previous_, error_, incomplete_, &high_};
    const std::size_t blocks = n / width;
    const std::size_t done =
        width == 32 ? checkWider(p, blocks, lanes) : checkWide(p, blocks, lanes);
    if (done < blocks)
        return; // an error was seen: the rest cannot make it valid
    p += blocks * width;
    n -= blocks * width;
#endif
    std::memcpy(pending_, p, n);
    pendingSize_ = n;
}

bool Utf8Check::finish() {
    if (!finished_) {
        finished_ = true;
        if (width_ == 1) {
            bad_ = bad_ || need_ != 0;
        } else if (!failed()) {
            // The rest, padded with NUL, which cuts off any sequence still open; a block that
            // ended with one open is caught the same way.
            std::memset(pending_ + pendingSize_, 0,
                        static_cast<std::size_t>(width_) - pendingSize_);
            step(pending_);
            for (std::size_t i = 0; i < sizeof error_; ++i)
                error_[i] |= incomplete_[i];
        }
    }
    return !failed();
}

bool isValidUtf8(std::string_view bytes) {
    Utf8Check check;
    check.feed(bytes);
    return check.finish();
}

namespace {

bool isSpace(unsigned char c) {
    return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}
bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size() || at > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (lower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(lower(static_cast<unsigned char>(c)));
    return out;
}

bool isUtf8Label(std::string_view label) {
    while (!label.empty() && isSpace(static_cast<unsigned char>(label.front())))
        label.remove_prefix(1);
    while (!label.empty() && isSpace(static_cast<unsigned char>(label.back())))
        label.remove_suffix(1);
    const std::string l = lowered(label);
    for (std::string_view known : {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8",
                                   "unicode20utf8", "x-unicode20utf8"})
        if (l == known)
            return true;
    return false;
}

// One attribute of a tag at pos, as a browser's prescan reads it; false at the tag's end.
bool nextAttribute(std::string_view s, std::size_t& pos, std::string& name, std::string& value) {
    name.clear();
    value.clear();
    while (pos < s.size() && (isSpace(static_cast<unsigned char>(s[pos])) || s[pos] == '/'))
        ++pos;
    if (pos >= s.size() || s[pos] == '>')
        return false;
    for (; pos < s.size(); ++pos) {
        const unsigned char c = static_cast<unsigned char>(s[pos]);
        if (c == '=' && !name.empty())
            break;
        if (isSpace(c) || c == '/' || c == '>')
            break;
        name += static_cast<char>(lower(c));
    }
    while (pos < s.size() && isSpace(static_cast<unsigned char>(s[pos])))
        ++pos;
    if (pos >= s.size() || s[pos] != '=')
        return true;
    ++pos;
    while (pos < s.size() && isSpace(static_cast<unsigned char>(s[pos])))
        ++pos;
    if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
        const char quote = s[pos++];
        const std::size_t end = s.find(quote, pos);
        value = lowered(s.substr(pos, end == std::string_view::npos ? s.size() - pos : end - pos));
        pos = end == std::string_view::npos ? s.size() : end + 1;
        return true;
    }
    for (; pos < s.size() && !isSpace(static_cast<unsigned char>(s[pos])) && s[pos] != '>'; ++pos)
        value += static_cast<char>(lower(static_cast<unsigned char>(s[pos])));
    return true;
}

// The charset a Content-Type names: after "charset", spaces, "=" and spaces, quoted or up to
// a space or ";". Empty for none.
std::string charsetOfContent(std::string_view content) {
    for (std::size_t at = 0; (at = content.find("charset", at)) != std::string_view::npos;) {
        std::size_t p = at + 7;
        while (p < content.size() && isSpace(static_cast<unsigned char>(content[p])))
            ++p;
        if (p >= content.size() || content[p] != '=') {
            at = p;
            continue;
        }
        ++p;
        while (p < content.size() && isSpace(static_cast<unsigned char>(content[p])))
            ++p;
        if (p < content.size() && (content[p] == '"' || content[p] == '\'')) {
            const std::size_t end = content.find(content[p], p + 1);
            return end == std::string_view::npos ? std::string()
                                                 : std::string(content.substr(p + 1, end - p - 1));
        }
        std::size_t end = p;
        while (end < content.size() && !isSpace(static_cast<unsigned char>(content[end])) &&
               content[end] != ';')
            ++end;
        return std::string(content.substr(p, end - p));
    }
    return {};
}

} // namespace

bool declaresUtf8(std::string_view s) {
    s = s.substr(0, std::min(s.size(), kDeclarationWindow));
    std::string name, value;
    for (std::size_t pos = 0; pos < s.size(); ++pos) {
        if (s[pos] != '<')
            continue;
        if (s.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = s.find("-->", pos + 2);
            if (end == std::string_view::npos)
                return false;
            pos = end + 2;
        } else if (startsWithNoCase(s, pos, "<meta") && pos + 5 < s.size() &&
                   (isSpace(static_cast<unsigned char>(s[pos + 5])) || s[pos + 5] == '/')) {
            pos += 5;
            bool pragma = false, needPragma = false;
            std::string charset;
            while (nextAttribute(s, pos, name, value)) {
                if (name == "http-equiv" && value == "content-type") {
                    pragma = true;
                } else if (name == "content" && charset.empty()) {
                    std::string named = charsetOfContent(value);
                    if (!named.empty()) {
                        charset = named;
                        needPragma = true;
                    }
                } else if (name == "charset") {
                    charset = value;
                    needPragma = false;
                }
            }
            // The first declaration decides, whatever it names.
            if (!charset.empty() && (!needPragma || pragma))
                return isUtf8Label(charset);
        } else if (pos + 1 < s.size() && (isLetter(static_cast<unsigned char>(s[pos + 1])) ||
                                          (s[pos + 1] == '/' && pos + 2 < s.size() &&
                                           isLetter(static_cast<unsigned char>(s[pos + 2]))))) {
            // Another tag: its attributes are stepped over, so a ">" inside a value does not
            // end it.
            while (pos < s.size() && !isSpace(static_cast<unsigned char>(s[pos])) && s[pos] != '>')
                ++pos;
            while (nextAttribute(s, pos, name, value)) {
            }
        } else if (pos + 1 < s.size() &&
                   (s[pos + 1] == '!' || s[pos + 1] == '/' || s[pos + 1] == '?')) {
            const std::size_t end = s.find('>', pos);
            if (end == std::string_view::npos)
                return false;
            pos = end;
        }
    }
    return false;
}

namespace {

std::optional<Encoding> markOf(std::string_view start) {
    if (start.substr(0, 3) == byteOrderMark(Encoding::Utf8Bom))
        return Encoding::Utf8Bom;
    if (start.substr(0, 2) == byteOrderMark(Encoding::Utf16Le))
        return Encoding::Utf16Le;
    if (start.substr(0, 2) == byteOrderMark(Encoding::Utf16Be))
        return Encoding::Utf16Be;
    return std::nullopt;
}

} // namespace

Detected detect(const text::ReadPiece& read) {
    Detected d;
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    std::string start;
    Utf8Check check;
    bool markSettled = false;
    for (;;) {
        const std::size_t n = read(buffer.get(), kChunk);
        if (n == 0)
            break;
        d.bytesRead += n;
        if (start.size() < kDeclarationWindow)
            start.append(buffer.get(), std::min(n, kDeclarationWindow - start.size()));
        if (!markSettled && start.size() >= 3) {
            markSettled = true;
            if (auto mark = markOf(start)) {
                d.encoding = *mark;
                return d;
            }
        }
        check.feed(std::string_view(buffer.get(), n));
        if (markSettled && check.failed())
            return d;
    }
    if (auto mark = markOf(start)) {
        d.encoding = *mark;
        return d;
    }
    if (check.finish() && (check.sawNonAscii() || declaresUtf8(start)))
        d.encoding = Encoding::Utf8;
    return d;
}

Encoding detect(std::string_view bytes) {
    std::size_t at = 0;
    return detect([&](char* out, std::size_t room) {
               const std::size_t n = std::min(room, bytes.size() - at);
               std::memcpy(out, bytes.data() + at, n);
               at += n;
               return n;
           })
        .encoding;
}

namespace {

void appendUtf8(char*& o, char32_t c) {
    if (c < 0x80) {
        *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (c >> 18));
        *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The three bytes that a value below 0x10000 would take, whatever it is: a surrogate gives a
// sequence that no valid UTF-8 holds, and a value below 0x800 an overlong one.
void appendThree(char*& o, unsigned value) {
    *o++ = static_cast<char>(0xE0 | (value >> 12));
    *o++ = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (value & 0x3F));
}

} // namespace

std::size_t Utf16Decoder::decode(std::string_view bytes, bool last, char* out) {
    char* o = out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    auto take = [&](char16_t unit) {
        if (high_) {
            if (unit >= 0xDC00 && unit < 0xE000) {
                appendUtf8(o, 0x10000 + ((char32_t(high_) - 0xD800) << 10) + (unit - 0xDC00));
                high_ = 0;
                ++characters_;
                return;
            }
            appendThree(o, high_);
            high_ = 0;
            ++characters_;
        }
        if (unit >= 0xD800 && unit < 0xDC00) {
            high_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000)
            appendThree(o, unit);
        else
            appendUtf8(o, unit);
        ++characters_;
    };
    auto unitOf = [this](unsigned char a, unsigned char b) {
        return static_cast<char16_t>(big_ ? (a << 8) | b : (b << 8) | a);
    };
    if (hasByte_ && p < end) {
        take(unitOf(byte_, *p++));
        hasByte_ = false;
    }
    for (; end - p >= 2; p += 2) {
        // Plain ASCII, the bulk of any page's markup, four units at a time.
        while (end - p >= 8 && !high_) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            const std::uint64_t ascii = big_ ? 0x80FF80FF80FF80FFULL : 0xFF80FF80FF80FF80ULL;
            if (x & ascii)
                break;
            for (int i = 0; i < 4; ++i)
                *o++ = static_cast<char>(p[2 * i + (big_ ? 1 : 0)]);
            characters_ += 4;
            p += 8;
        }
        if (end - p < 2)
            break;
        take(unitOf(p[0], p[1]));
    }
    if (p < end) {
        hasByte_ = true;
        byte_ = *p;
    }
    if (last) {
        if (high_) {
            appendThree(o, high_);
            high_ = 0;
            ++characters_;
        }
        if (hasByte_) {
            appendThree(o, byte_);
            hasByte_ = false;
            ++characters_;
        }
    }
    return static_cast<std::size_t>(o - out);
}

text::Sizes decodeUtf16(const text::ReadPiece& read, bool bigEndian,
                        const std::function<bool(std::string_view)>& take) {
    text::Sizes sizes;
    Utf16Decoder decoder(bigEndian);
    std::unique_ptr<char[]> in(new char[kChunk]);
    std::unique_ptr<char[]> out(new char[Utf16Decoder::room(kChunk + 1)]);
    std::size_t mark = 2;
    for (bool last = false; !last;) {
        std::size_t n = read(in.get(), kChunk);
        last = n == 0;
        std::string_view piece(in.get(), n);
        const std::size_t skipped = std::min(mark, piece.size());
        piece.remove_prefix(skipped);
        mark -= skipped;
        sizes.bytes += piece.size();
        const std::size_t written = decoder.decode(piece, last, out.get());
        sizes.utf8 += written;
        if (take && written > 0 && !take(std::string_view(out.get(), written)))
            break;
    }
    sizes.characters = decoder.characters();
    return sizes;
}

std::string toPane(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Windows1251)
        return text::normaliseToUtf8(bytes);
    const std::string_view mark = byteOrderMark(encoding);
    if (bytes.substr(0, mark.size()) == mark)
        bytes.remove_prefix(mark.size());
    if (encoding == Encoding::Utf8 || encoding == Encoding::Utf8Bom)
        return std::string(bytes);
    std::string out(Utf16Decoder::room(bytes.size() + 1), '\0');
    Utf16Decoder decoder(encoding == Encoding::Utf16Be);
    out.resize(decoder.decode(bytes, true, out.data()));
    return out;
}

namespace {

// The well-formed UTF-8 sequence at p: its length and value, or 0 where there is none.
int sequenceAt(const unsigned char* p, const unsigned char* end, char32_t& c) {
    const unsigned char b = *p;
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        c = b & 0x0F;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        c = b & 0x07;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - p < length || p[1] < low || p[1] > high)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    return length;
}

// The byte of the code page for each character below U+2200, which holds all of them; 0 for
// none (NUL is ASCII and never looked up).
const std::array<unsigned char, 0x2200>& codePageBytes() {
    static const auto table = [] {
        std::array<unsigned char, 0x2200> t{};
        for (int b = 0x80; b < 0x100; ++b)
            t[cp1251::toUnicode(static_cast<unsigned char>(b))] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

void toWindows1251(std::string_view text, Encoded& e) {
    const auto& table = codePageBytes();
    std::string& out = e.bytes;
    out.reserve(out.size() + text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char* run = p;
        while (end - p >= 8 && !(detail::load8(reinterpret_cast<const char*>(p)) & detail::kHighs))
            p += 8;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        char32_t c = 0;
        const int length = sequenceAt(p, end, c);
        if (length == 0) {
            out += static_cast<char>(*p++); // no character: the byte goes as it is
            continue;
        }
        p += length;
        if (c < table.size() && table[c] != 0) {
            out += static_cast<char>(table[c]);
        } else {
            out += "&#";
            out += std::to_string(static_cast<std::uint32_t>(c));
            out += ';';
            ++e.references;
        }
    }
}

void toUtf16(std::string_view text, bool big, Encoded& e) {
    std::string& out = e.bytes;
    out.reserve(out.size() + 2 * text.size());
    auto unit = [&](unsigned u) {
        const char a = static_cast<char>(big ? u >> 8 : u & 0xFF);
        const char b = static_cast<char>(big ? u & 0xFF : u >> 8);
        out += a;
        out += b;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        char32_t c = 0;
        const int length = sequenceAt(p, end, c);
        if (length > 0) {
            p += length;
            if (c >= 0x10000) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit(c);
            }
            continue;
        }
        // What the pane holds for an unpaired surrogate, and for the odd last byte.
        if (end - p >= 3 && (p[2] & 0xC0) == 0x80) {
            if (p[0] == 0xED && p[1] >= 0xA0 && p[1] <= 0xBF) {
                unit(0xD000u | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu));
                p += 3;
                continue;
            }
            if (p[0] == 0xE0 && p[1] >= 0x80 && p[1] <= 0x83) {
                out += static_cast<char>(((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
                p += 3;
                continue;
            }
        }
        unit(0xFFFD);
        ++e.replaced;
        ++p;
    }
}

} // namespace

Encoded fromPane(std::string_view text, Encoding encoding) {
    Encoded e;
    e.bytes = byteOrderMark(encoding);
    switch (encoding) {
    case Encoding::Windows1251:
        toWindows1251(text, e);
        break;
    case Encoding::Utf8:
    case Encoding::Utf8Bom:
        e.bytes.append(text);
        break;
    case Encoding::Utf16Le:
        toUtf16(text, false, e);
        break;
    case Encoding::Utf16Be:
        toUtf16(text, true, e);
        break;
    }
    return e;
}

LineBreak firstLineBreak(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (;;) {
        p = detail::findBreak(p, end);
        if (p == end)
            return LineBreak::CrLf;
        if (*p == '\n')
            return LineBreak::Lf;
        if (*p == '\r')
            return p + 1 < end && p[1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
        ++p; // a NUL, which breaks no line
    }
}

namespace {

// The form of a Russian noun for a count: one, few (2 to 4) or many.
std::string_view countForm(std::size_t n, std::string_view one, std::string_view few,
                           std::string_view many) {
    const std::size_t tens = n % 100, units = n % 10;
    if (tens >= 11 && tens <= 14)
        return many;
    return units == 1 ? one : units >= 2 && units <= 4 ? few : many;
}

bool singular(std::size_t n) { return n % 10 == 1 && n % 100 != 11; }

} // namespace

std::string cutAtNulNote(std::string_view path, std::size_t offset, std::size_t rest) {
    std::string s = "Файл ";
    s += path;
    s += " показан не весь: на смещении " + std::to_string(offset) + " в нём байт NUL, и " +
         std::to_string(rest) + " ";
    s += countForm(rest, "байт", "байта", "байт");
    s += singular(rest) ? " с него до конца файла не показан. Сохранение поверх этого файла его "
                          "удалит."
                        : " с него до конца файла не показаны. Сохранение поверх этого файла их "
                          "удалит.";
    return s;
}

std::string referencesNote(std::string_view path, std::size_t references) {
    std::string s = "Документ сохранён в ";
    s += path;
    s += " в кодировке Windows-1251: " + std::to_string(references) + " ";
    s += countForm(references, "знак", "знака", "знаков");
    s += singular(references) ? " вне этой кодировки записан ссылкой вида &#NNNN;."
                              : " вне этой кодировки записаны ссылками вида &#NNNN;.";
    return s;
}

std::string replacedNote(std::string_view path, Encoding encoding, std::size_t replaced) {
    std::string s = "Документ сохранён в ";
    s += path;
    s += " в кодировке ";
    s += name(encoding);
    s += ": " + std::to_string(replaced) + " ";
    s += countForm(replaced, "байт", "байта", "байт");
    s += singular(replaced) ? ", не составлявший знака, записан знаком U+FFFD."
                            : ", не составлявших знаков, записаны знаком U+FFFD.";
    return s;
}

std::string changedNote(Encoding encoding) {
    std::string s = "Кодировка документа: ";
    s += name(encoding);
    s += ". Она будет применена при следующем сохранении.";
    return s;
}

} // namespace core::encoding
