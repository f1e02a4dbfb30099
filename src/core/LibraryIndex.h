#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// A search of a part of the reference library: its entries found by name and by the words of
// their descriptions, Russian or English. Names and words are compared folded: without regard
// to letter case, and with "ё" read as "е", as most Russian texts are typed.
namespace core::search {

// The folded form of Windows-1251 text: every letter in lower case, "ё" as "е".
std::string fold(std::string_view cp1251);

// The folded words of a text, in order: runs of letters (Latin and Cyrillic), digits and "_".
std::vector<std::string> wordsOf(std::string_view cp1251);

// How an entry matches a query, best first. The first three are matches of the name.
enum class Match {
    Name,      // the name is the query
    NameStart, // the name starts with it
    NamePart,  // the name holds it, or a word of the name starts with each word of it
    Summary,   // a word of the description's title starts with each word of the query
    Word,      // each word of the query is a word of the description
    WordStart, // a word of the description starts with each word of the query
};
inline bool isNameMatch(Match m) { return m <= Match::NamePart; }

struct Hit {
    std::size_t entry;
    Match match;
};

struct Entry {
    std::string name; // Windows-1251, as listed
    int list = 0;     // which list of its part it comes from, in the order they were read
    // The description's title: its first paragraph as one line, Windows-1251, cut to
    // kSummaryBytes.
    std::string summary;
};

class LibraryIndex {
public:
    static constexpr std::size_t kSummaryBytes = 240;
    // The most of a description that is read for its words; a huge file costs no more.
    static constexpr std::size_t kDescriptionBytes = 1 << 20;

    // Adds an entry with its description's bytes (empty where it has none). An empty name,
    // or one already added from the same list, adds nothing.
    void add(std::string_view name, int list, std::string_view description);

    std::size_t size() const { return entries_.size(); }
    const Entry& entry(std::size_t i) const { return entries_[i].entry; }

    // The entries that match every word of the query, best match first and, within a kind
    // of match, in the order they were added. A query may be typed as a tag ("<table>").
    std::vector<Hit> find(std::string_view queryCp1251) const;

    // The list files that could not be read when the index was read from the library.
    const std::vector<std::string>& unreadLists() const { return unread_; }
    void noteUnread(std::string path) { unread_.push_back(std::move(path)); }

private:
    // Sorted, distinct folded words, packed into one buffer.
    struct Words {
        std::string bytes;
        std::vector<std::uint32_t> starts; // each word ends where the next starts
        std::string_view at(std::size_t i) const;
        // 0: none; 1: a word starts with w; 2: w is a word.
        int lookup(std::string_view w) const;
        static Words of(std::string_view cp1251);
    };
    struct Indexed {
        Entry entry;
        std::string folded; // the folded name
        Words nameWords, summaryWords, words;
    };

    std::vector<Indexed> entries_;
    std::unordered_set<std::string> added_; // list number, NUL, name
    std::vector<std::string> unread_;
};

// The parts of the library that are searched apart.
enum class Part {
    Tags,  // Теги.txt with Data
    Css,   // CSS.txt with Data-CSS
    Dhtml, // Sv.txt, Filter.txt and Event.txt (lists 0, 1 and 2), all with Dhtml
};

// Reads a part of the library under the base directory into an index: its lists as the
// windows read them, and the description file of each entry. A list that cannot be read is
// noted and left out; an entry whose description cannot be read is found by its name only.
LibraryIndex readPart(std::string_view base, Part part);

} // namespace core::search
