/*
 * Indexes one part of the library in memory and ranks its entries against a typed query. readPart
 * passes each list line and its description to add, which folds the text and stores sorted word
 * sets for the name, the title and the whole description. find folds the query through the same
 * tables and tries those sets from name to description, so matching is plain byte comparison; text
 * that skipped fold on either side would miss. Folding maps one byte to one byte. Many helpers
 * return views into a folded string, which has to outlive them.
 */
#include "LibraryIndex.h"

#include "Cp1251.h"
#include "Exceptions.h"
#include "FileOps.h"
#include "LibraryPaths.h"
#include "LineList.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace core::search {

namespace {

constexpr unsigned char kSmallYo = 0xB8; // ё
constexpr unsigned char kSmallIe = 0xE5; // е

// Both arrays are indexed by byte value, so a char must be cast to unsigned char first: where char
// is signed, Cyrillic bytes would give negative indexes.
struct Tables {
    std::array<unsigned char, 256> fold{};
    std::array<bool, 256> word{};
};

const Tables& tables() {
    // Built on the first call and only read afterwards; the language makes this initialisation
    // happen once even if threads race to it.
    static const Tables made = [] {
        Tables t;
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<unsigned char>(b);
            unsigned char lower = cp1251::toLower(byte);
            // Tested after lowering, so one comparison serves the letter in either case.
            if (lower == kSmallYo)
                lower = kSmallIe;
            t.fold[b] = lower;
            const bool ascii = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                               (b >= 'A' && b <= 'Z') || b == '_';
            // Above ASCII, a byte counts as a letter if its two cases differ, so signs that have
            // no case separate words.
            t.word[b] = ascii || (b >= 0x80 && cp1251::toUpper(byte) != cp1251::toLower(byte));
        }
        return t;
    }();
    return made;
}

// Calls f with each word of folded text.
template <class F> void eachWord(std::string_view folded, F f) {
    const Tables& t = tables();
    std::size_t i = 0;
    while (i < folded.size()) {
        while (i < folded.size() && !t.word[static_cast<unsigned char>(folded[i])])
            ++i;
        const std::size_t start = i;
        while (i < folded.size() && t.word[static_cast<unsigned char>(folded[i])])
            ++i;
        // Separators at the end of the text leave i equal to start, and f must not be given an
        // empty word.
        if (i > start)
            f(folded.substr(start, i - start));
    }
}

// The title of a description: its first line, with the further lines it was wrapped onto to
// fit the pane (indented ones) joined to it again.
std::string summaryOf(std::string_view text) {
    std::string out;
    for (bool first = true; !text.empty(); first = false) {
        // Without a line end the search gives npos, which is clamped to the size: the last line
        // takes all the remaining text and the loop ends.
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end);
        // CR LF has to go as one line end; otherwise the LF left over would read as an empty line
        // and cut a wrapped title short.
        if (text.starts_with("\r\n"))
            text.remove_prefix(2);
        else if (!text.empty())
            text.remove_prefix(1);
        const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
        if (!first && !indented)
            break;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        // Reached by a line of blanks only, which passes the indent test but ends the title.
        if (line.empty())
            break;
        if (!out.empty())
            out += ' ';
        out += line;
        if (out.size() >= LibraryIndex::kSummaryBytes)
            break;
    }
    return out;
}

// The query as a name: a tag may be typed with its brackets.
std::string_view asName(std::string_view folded) {
    auto trim = [&](std::string_view chars) {
        while (!folded.empty() && chars.find(folded.front()) != std::string_view::npos)
            folded.remove_prefix(1);
        while (!folded.empty() && chars.find(folded.back()) != std::string_view::npos)
            folded.remove_suffix(1);
    };
    trim(" \t");
    // A closing bracket is dropped only after an opening one, so "</table>" becomes "table" while
    // "a>" stays whole. A lone "<" leaves an empty name.
    if (folded.starts_with('<')) {
        folded.remove_prefix(1);
        if (folded.starts_with('/'))
            folded.remove_prefix(1);
        if (folded.ends_with('>'))
            folded.remove_suffix(1);
        trim(" \t");
    }
    return folded;
}

} // namespace

std::string fold(std::string_view cp1251) {
    const Tables& t = tables();
    std::string out(cp1251.size(), '\0');
    for (std::size_t i = 0; i < cp1251.size(); ++i)
        out[i] = static_cast<char>(t.fold[static_cast<unsigned char>(cp1251[i])]);
    return out;
}

// Keeps repeats and text order, unlike Words::of, and copies each word because the folded string
// is local.
std::vector<std::string> wordsOf(std::string_view cp1251) {
    std::vector<std::string> out;
    const std::string folded = fold(cp1251);
    eachWord(folded, [&](std::string_view w) { out.emplace_back(w); });
    return out;
}

// Needs i below starts.size(). With bytes "csstag" and starts {0, 3}, word 0 is "css" and word 1
// runs to the end of the buffer.
std::string_view LibraryIndex::Words::at(std::size_t i) const {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
    return std::string_view(bytes).substr(starts[i], end - starts[i]);
}

// Binary search for the first word not less than w. Words that start with w sort directly from
// that place, so checking one word is enough. With "table" and "tag" stored, "ta" lands on "table"
// and gives 1, "tag" gives 2, and "tb" runs past the end and gives 0.
int LibraryIndex::Words::lookup(std::string_view w) const {
    std::size_t lo = 0, hi = starts.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (at(mid) < w)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == starts.size())
        return 0;
    const std::string_view found = at(lo);
    return found == w ? 2 : found.starts_with(w) ? 1 : 0;
}

LibraryIndex::Words LibraryIndex::Words::of(std::string_view cp1251) {
    const std::string folded = fold(cp1251);
    std::vector<std::string_view> all;
    eachWord(folded, [&](std::string_view w) { all.push_back(w); });
    // The order is what lookup searches by, and unique drops only equal neighbours, so sorting
    // must come first.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    Words words;
    std::size_t total = 0;
    for (std::string_view w : all)
        total += w.size();
    words.bytes.reserve(total);
    words.starts.reserve(all.size());
    for (std::string_view w : all) {
        // The offset is taken before the word is appended, so it marks the word's first byte.
        words.starts.push_back(static_cast<std::uint32_t>(words.bytes.size()));
        words.bytes += w;
    }
    return words;
}

void LibraryIndex::add(std::string_view name, int list, std::string_view description) {
    if (name.empty())
        return;
    // The NUL keeps number and name apart: without it, list 1 with "2a" and list 12 with "a" would
    // share the key "12a".
    std::string key = std::to_string(list);
    key += '\0';
    key += name;
    // One insert both tests and records the key. For a repeated name the first description stays;
    // the same name from another list is a separate entry.
    if (!added_.insert(std::move(key)).second)
        return;
    // As the panes show a file: up to its first NUL.
    description = description.substr(0, description.find('\0'));
    Indexed e;
    e.entry.name = std::string(name);
    e.entry.list = list;
    const std::string summary = summaryOf(description);
    // Only the stored title is cut. Its words are taken from the uncut one, so a Summary match may
    // rest on a word beyond the cut.
    e.entry.summary = summary.substr(0, kSummaryBytes);
    e.folded = fold(name);
    e.nameWords = Words::of(name);
    e.summaryWords = Words::of(summary);
    e.words = Words::of(description);
    entries_.push_back(std::move(e));
}

std::vector<Hit> LibraryIndex::find(std::string_view queryCp1251) const {
    const std::string folded = fold(queryCp1251);
    const std::string_view name = asName(folded);
    std::vector<std::string_view> words;
    eachWord(folded, [&](std::string_view w) { words.push_back(w); });
    std::vector<Hit> hits;
    // A query such as "<>" leaves neither a name nor words. One such as "*" has no words but can
    // still match by name.
    if (name.empty() && words.empty())
        return hits;

    // Whether each word of the query is found in words, and how well.
    auto all = [&](const Words& in, int& least) {
        // Ends as the weakest result over the query's words: 2 if all are whole words, 1 if some
        // only begin one.
        least = 2;
        for (std::string_view w : words) {
            least = std::min(least, in.lookup(w));
            if (least == 0)
                return false;
        }
        // With no words the loop rejects nothing, so without this test a query of signs alone
        // would match every entry.
        return !words.empty();
    };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Indexed& e = entries_[i];
        int least = 0;
        // Tests run from best match to worst and the first success wins, so an entry gives at most
        // one hit. The word test on the name lets "size font" find "font-size", which doesn't hold
        // the query as typed.
        if (!name.empty() && e.folded == name)
            hits.push_back({i, Match::Name});
        else if (!name.empty() && e.folded.starts_with(name))
            hits.push_back({i, Match::NameStart});
        else if ((!name.empty() && e.folded.find(name) != std::string::npos) ||
                 all(e.nameWords, least))
            hits.push_back({i, Match::NamePart});
        else if (all(e.summaryWords, least))
            hits.push_back({i, Match::Summary});
        else if (all(e.words, least))
            hits.push_back({i, least == 2 ? Match::Word : Match::WordStart});
    }
    // Ranks by the declaration order of Match, so moving its values changes the results. Hits were
    // pushed in entry order, which a stable sort keeps within each kind.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.match < b.match; });
    return hits;
}

LibraryIndex readPart(std::string_view base, Part part) {
    struct Source {
        std::string list;
        std::string (*description)(std::string_view base, std::string_view entry);
    };
    std::vector<Source> sources;
    switch (part) {
    case Part::Tags:
        sources = {{lib::tagListPath(base), lib::tagDescriptionPath}};
        break;
    case Part::Css:
        sources = {{lib::cssListPath(base), lib::cssDescriptionPath}};
        break;
    case Part::Dhtml:
        // The position here becomes the entry's list number, so the order matters to callers.
        sources = {{lib::propertiesPath(base), lib::dhtmlDescriptionPath},
                   {lib::filtersPath(base), lib::dhtmlDescriptionPath},
                   {lib::eventsPath(base), lib::dhtmlDescriptionPath}};
        break;
    }

    LibraryIndex index;
    for (std::size_t k = 0; k < sources.size(); ++k) {
        LineList lines;
        try {
            lines = LineList::parse(fs::readWholeFile(sources[k].list));
        } catch (const Exception&) {
            index.noteUnread(sources[k].list);
            // k still advances past an unread list, so the lists after it keep their numbers.
            continue;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view name = lines[i];
            std::string description;
            // A name that would lead out of the description folder is found by name only.
            if (!name.empty() && lib::staysInsideFolder(name)) {
                try {
                    description = fs::readWholeFile(sources[k].description(base, name),
                                                    LibraryIndex::kDescriptionBytes);
                } catch (const Exception&) {
                }
            }
            // Runs even when the description was skipped or failed to load; it is then empty and
            // the name is still indexed.
            index.add(name, static_cast<int>(k), description);
        }
    }
    return index;
}

} // namespace core::search
