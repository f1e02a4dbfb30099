#include "TextSearch.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace core::search {

namespace {

struct FoldRange {
    char32_t first, last;
    int delta;
    unsigned stride;
};
struct WordRange {
    char32_t first, last;
};

#include "UnicodeTables.inc"

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The code point whose UTF-8 starts at p, and its length; a byte that starts no well-formed
// sequence (overlong, surrogate, beyond U+10FFFF, cut short) is kNotUtf8 of length 1.
std::pair<char32_t, unsigned> decodeAt(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = *p;
    if (b < 0x80)
        return {b, 1};
    unsigned length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (length == 0 || b > 0xF4 || end - p < static_cast<std::ptrdiff_t>(length))
        return {kNotUtf8, 1};
    char32_t c = b & (0x7F >> length);
    for (unsigned i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return {kNotUtf8, 1};
        c = (c << 6) | (p[i] & 0x3F);
    }
    const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
        return {kNotUtf8, 1};
    return {c, length};
}

// The code point that ends just before at, or kNotUtf8.
char32_t decodeBefore(std::string_view text, std::size_t at) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = at - 1;
    while (i > 0 && at - i < 4 && (begin[i] & 0xC0) == 0x80)
        --i;
    auto [c, length] = decodeAt(begin + i, begin + at);
    return i + length == at ? c : kNotUtf8;
}

// Whether the byte at at belongs to no well-formed character.
bool standsAlone(std::string_view text, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    if (decodeAt(p + at, end).first != kNotUtf8)
        return false;
    for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
        auto [c, length] = decodeAt(p + at - back, end);
        if (c != kNotUtf8 && length > back)
            return false;
    }
    return true;
}

std::uint32_t encode(char32_t c) {
    if (c < 0x80)
        return c;
    if (c < 0x800)
        return (0xC0 | (c >> 6)) | (0x80 | (c & 0x3F)) << 8;
    if (c < 0x10000)
        return (0xE0 | (c >> 12)) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
    return (0xF0 | (c >> 18)) | (0x80 | ((c >> 12) & 0x3F)) << 8 |
           (0x80 | ((c >> 6) & 0x3F)) << 16 | static_cast<std::uint32_t>(0x80 | (c & 0x3F)) << 24;
}

// Every code point with a folding, by the code point it folds to.
const std::vector<std::pair<char32_t, char32_t>>& foldedFrom() {
    static const std::vector<std::pair<char32_t, char32_t>> table = [] {
        std::vector<std::pair<char32_t, char32_t>> t;
        for (const FoldRange& r : kFoldRanges)
            for (char32_t c = r.first; c <= r.last; c += r.stride)
                t.emplace_back(static_cast<char32_t>(static_cast<int>(c) + r.delta), c);
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

std::vector<char32_t> caseVariants(char32_t c) {
    const char32_t folded = foldCase(c);
    std::vector<char32_t> out{folded};
    const auto& table = foldedFrom();
    auto [from, to] =
        std::equal_range(table.begin(), table.end(), std::pair<char32_t, char32_t>{folded, 0},
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = from; it != to; ++it)
        if (it->second != folded)
            out.push_back(it->second);
    return out;
}

} // namespace

char32_t foldCase(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    auto it = std::upper_bound(std::begin(kFoldRanges), std::end(kFoldRanges), c,
                               [](char32_t v, const FoldRange& r) { return v < r.first; });
    if (it == std::begin(kFoldRanges))
        return c;
    const FoldRange& r = *--it;
    if (c > r.last || (c - r.first) % r.stride != 0)
        return c;
    return static_cast<char32_t>(static_cast<int>(c) + r.delta);
}

bool isWordCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    auto it = std::upper_bound(std::begin(kWordRanges), std::end(kWordRanges), c,
                               [](char32_t v, const WordRange& r) { return v < r.first; });
    return it != std::begin(kWordRanges) && c <= (it - 1)->last;
}

Pattern::Pattern(std::string_view utf8, Options options) : length_(utf8.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    char32_t first = kNotUtf8, last = kNotUtf8;
    for (const unsigned char* at = p; at < end;) {
        auto [c, length] = decodeAt(at, end);
        Character ch;
        ch.offset = static_cast<std::size_t>(at - p);
        ch.length = length;
        if (c == kNotUtf8) {
            ch.variants.push_back(*at);
            loneBytes_.push_back(ch.offset);
        } else if (options.matchCase) {
            ch.variants.push_back(encode(c));
        } else {
            for (char32_t v : caseVariants(c))
                ch.variants.push_back(encode(v));
        }
        oneVariant_ = oneVariant_ && ch.variants.size() == 1;
        if (at == p)
            first = c;
        last = c;
        characters_.push_back(std::move(ch));
        at += length;
    }
    if (characters_.empty())
        return;
    if (oneVariant_)
        exact_ = std::string(utf8);
    wordStart_ = options.wholeWord && first != kNotUtf8 && isWordCharacter(first);
    wordEnd_ = options.wholeWord && last != kNotUtf8 && isWordCharacter(last);

    const Character& head = characters_.front();
    const Character& tail = characters_.back();
    probeA_ = head.offset + head.length - 1;
    probeB_ = length_ - 1;
    auto values = [](const Character& ch, unsigned index, std::vector<unsigned char>& out,
                     bool* table) {
        for (std::uint32_t v : ch.variants) {
            auto byte = static_cast<unsigned char>(v >> (8 * index));
            if (!table[byte]) {
                table[byte] = true;
                out.push_back(byte);
            }
        }
    };
    values(head, head.length - 1, valuesA_, tableA_);
    values(tail, tail.length - 1, valuesB_, tableB_);
}

bool Pattern::bytesMatchAt(const char* at) const {
    if (oneVariant_)
        return std::memcmp(at, exact_.data(), length_) == 0;
    for (const Character& ch : characters_) {
        std::uint32_t bytes = 0;
        std::memcpy(&bytes, at + ch.offset, ch.length);
        if (std::find(ch.variants.begin(), ch.variants.end(), bytes) == ch.variants.end())
            return false;
    }
    return true;
}

bool Pattern::boundsAt(std::string_view text, std::size_t at) const {
    for (std::size_t offset : loneBytes_)
        if (!standsAlone(text, at + offset))
            return false;
    if (wordStart_ && at > 0 && isWordCharacter(decodeBefore(text, at)))
        return false;
    if (wordEnd_ && at + length_ < text.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        if (isWordCharacter(decodeAt(p + at + length_, p + text.size()).first))
            return false;
    }
    return true;
}

bool Pattern::matchesAt(std::string_view text, std::size_t at) const {
    return length_ > 0 && at <= text.size() && text.size() - at >= length_ &&
           bytesMatchAt(text.data() + at) && boundsAt(text, at);
}

namespace {

#if defined(__SSE2__)
// The sixteen starts from p on whose two probe bytes take one of their values, as bits.
template <int N> struct Probes {
    __m128i a[N], b[N];
    Probes(const std::vector<unsigned char>& va, const std::vector<unsigned char>& vb) {
        for (int i = 0; i < N; ++i) {
            a[i] = _mm_set1_epi8(static_cast<char>(va[std::min<std::size_t>(i, va.size() - 1)]));
            b[i] = _mm_set1_epi8(static_cast<char>(vb[std::min<std::size_t>(i, vb.size() - 1)]));
        }
    }
    unsigned at(const char* pa, const char* pb) const {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        __m128i ea = _mm_cmpeq_epi8(x, a[0]), eb = _mm_cmpeq_epi8(y, b[0]);
        for (int i = 1; i < N; ++i) {
            ea = _mm_or_si128(ea, _mm_cmpeq_epi8(x, a[i]));
            eb = _mm_or_si128(eb, _mm_cmpeq_epi8(y, b[i]));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
    }
};

// Both scans leave s at the match, with found set, or where their whole blocks ended.
template <int N, class Check>
std::size_t scanForward(const char* base, std::size_t s, std::size_t last, std::size_t pa,
                        std::size_t pb, const Probes<N>& probes, const Check& check, bool* found) {
    for (; s <= last && last - s >= 15; s += 16) {
        for (unsigned m = probes.at(base + s + pa, base + s + pb); m; m &= m - 1) {
            const std::size_t at = s + static_cast<unsigned>(std::countr_zero(m));
            if (check(at)) {
                *found = true;
                return at;
            }
        }
    }
    return s;
}

template <int N, class Check>
std::ptrdiff_t scanBackward(const char* base, std::ptrdiff_t s, std::ptrdiff_t first,
                            std::size_t pa, std::size_t pb, const Probes<N>& probes,
                            const Check& check, bool* found) {
    for (; s - 15 >= first; s -= 16) {
        const std::ptrdiff_t low = s - 15;
        for (unsigned m = probes.at(base + low + pa, base + low + pb); m;) {
            const int bit = 31 - std::countl_zero(m);
            if (check(static_cast<std::size_t>(low + bit))) {
                *found = true;
                return low + bit;
            }
            m &= ~(1u << bit);
        }
    }
    return s;
}
#endif

} // namespace

std::size_t Pattern::next(std::string_view text, std::size_t from, std::size_t to) const {
    to = std::min(to, text.size());
    if (length_ == 0 || from > to || to - from < length_)
        return npos;
    const char* base = text.data();
    const std::size_t last = to - length_;
    auto check = [&](std::size_t at) {
        return tableA_[static_cast<unsigned char>(base[at + probeA_])] &&
               tableB_[static_cast<unsigned char>(base[at + probeB_])] && bytesMatchAt(base + at) &&
               boundsAt(text, at);
    };
    std::size_t s = from;
#if defined(__SSE2__)
    bool found = false;
    const std::size_t most = std::max(valuesA_.size(), valuesB_.size());
    if (most == 1)
        s = scanForward(base, s, last, probeA_, probeB_, Probes<1>(valuesA_, valuesB_), check,
                        &found);
    else if (most == 2)
        s = scanForward(base, s, last, probeA_, probeB_, Probes<2>(valuesA_, valuesB_), check,
                        &found);
    else if (most <= 4)
        s = scanForward(base, s, last, probeA_, probeB_, Probes<4>(valuesA_, valuesB_), check,
                        &found);
    if (found)
        return s;
#endif
    for (; s <= last; ++s)
        if (check(s))
            return s;
    return npos;
}

std::size_t Pattern::previous(std::string_view text, std::size_t from, std::size_t to) const {
    to = std::min(to, text.size());
    if (length_ == 0 || from > to || to - from < length_)
        return npos;
    const char* base = text.data();
    auto check = [&](std::size_t at) {
        return tableA_[static_cast<unsigned char>(base[at + probeA_])] &&
               tableB_[static_cast<unsigned char>(base[at + probeB_])] && bytesMatchAt(base + at) &&
               boundsAt(text, at);
    };
    auto s = static_cast<std::ptrdiff_t>(to - length_);
    const auto first = static_cast<std::ptrdiff_t>(from);
#if defined(__SSE2__)
    bool found = false;
    const std::size_t most = std::max(valuesA_.size(), valuesB_.size());
    if (most == 1)
        s = scanBackward(base, s, first, probeA_, probeB_, Probes<1>(valuesA_, valuesB_), check,
                         &found);
    else if (most == 2)
        s = scanBackward(base, s, first, probeA_, probeB_, Probes<2>(valuesA_, valuesB_), check,
                         &found);
    else if (most <= 4)
        s = scanBackward(base, s, first, probeA_, probeB_, Probes<4>(valuesA_, valuesB_), check,
                         &found);
    if (found)
        return static_cast<std::size_t>(s);
#endif
    for (; s >= first; --s)
        if (check(static_cast<std::size_t>(s)))
            return static_cast<std::size_t>(s);
    return npos;
}

} // namespace core::search
