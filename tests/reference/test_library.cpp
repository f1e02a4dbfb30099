// The shipped library as the build writes it, read byte for byte.
#include "PaneFit.h"
#include "core/Cp1251.h"
#include "core/LineList.h"
#include "core/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

namespace fsys = std::filesystem;

namespace {

const fsys::path kLibrary = fsys::path(TEGOPLET_BINARY_DIR) / "library";
const fsys::path kLists = fsys::path(TEGOPLET_SOURCE_DIR) / "reference" / "lists";

std::string readBytes(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A list file of the library, split exactly as the program splits it.
std::vector<std::string> entriesOf(const fsys::path& p) {
    core::LineList list = core::LineList::parse(readBytes(p));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.emplace_back(list[i]);
    return out;
}

// A name list under reference/lists: UTF-8, "#" lines are comments; given back in Windows-1251.
std::set<std::string> namesOf(const std::string& file) {
    std::set<std::string> out;
    std::istringstream in(readBytes(kLists / file));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            out.insert(core::cp1251::encodeFromUtf8(line));
    return out;
}

std::string lowered(std::string s) {
    for (char& c : s)
        c = static_cast<char>(core::cp1251::toLower(static_cast<unsigned char>(c)));
    return s;
}

std::string shown(const std::string& cp1251) { return core::cp1251::decodeToUtf8(cp1251); }

struct Part {
    const char* listFile;
    const char* folder;
    std::vector<const char*> coverage; // name lists whose every name must be an entry
    // The caption under which another list's "См. также" names this list's entries.
    const char* caption = "";
};

void PrintTo(const Part& part, std::ostream* os) { *os << part.listFile; }

const std::vector<Part> kParts = {
    {"Теги.txt",
     "Data",
     {"html-elements.txt", "html-elements-obsolete.txt", "html-tag-names-extra.txt",
      "html-elements-other.txt"},
     "Теги"},
    {"CSS.txt", "Data-CSS", {"css-properties.txt", "css-shipped.txt", "css-legacy.txt"}, "CSS"},
    {"Sv.txt", "Dhtml", {"dhtml-properties.txt"}, "Свойства"},
    {"Filter.txt", "Dhtml", {"dhtml-filters.txt"}, "Фильтры"},
    {"Event.txt",
     "Dhtml",
     {"event-handlers.txt", "event-handlers-legacy.txt", "events-shipped.txt"},
     "События"},
};

fsys::path libraryFile(const std::string& utf8Name) { return kLibrary / fsys::u8path(utf8Name); }

// Every file of the built library, in a stable order.
std::vector<fsys::path> libraryFiles() {
    std::vector<fsys::path> files;
    for (const auto& entry : fsys::recursive_directory_iterator(kLibrary))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string inLibrary(const fsys::path& file) { return fsys::relative(file, kLibrary).string(); }

// A file's lines as a pane shows them, in UTF-8.
std::vector<std::string> shownLines(const fsys::path& file) {
    core::LineList list = core::LineList::parse(readBytes(file));
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.push_back(shown(std::string(list[i])));
    return out;
}

struct Vocabulary {
    std::set<std::string> headings; // UTF-8
    std::vector<std::string> order; // the headings as listed
    struct Avoided {
        std::string term;    // lowered Windows-1251, as it is searched for
        std::string written; // UTF-8, as the vocabulary writes it
        std::string use;
    };
    std::vector<Avoided> avoided;
};

std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

Vocabulary readVocabulary() {
    Vocabulary v;
    std::istringstream in(
        readBytes(fsys::path(TEGOPLET_SOURCE_DIR) / "reference" / "vocabulary.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("heading:", 0) == 0) {
            v.headings.insert(trimmed(line.substr(8)));
            v.order.push_back(trimmed(line.substr(8)));
        } else if (line.rfind("term:", 0) == 0) {
            const std::size_t arrow = line.find("<-");
            const std::string use = trimmed(line.substr(5, arrow - 5));
            std::istringstream avoid(line.substr(arrow + 2));
            for (std::string term; std::getline(avoid, term, ',');)
                v.avoided.push_back(
                    {lowered(core::cp1251::encodeFromUtf8(trimmed(term))), trimmed(term), use});
        }
    }
    return v;
}

// The program's own captions, which the help text quotes as the user sees them even where
// they use a word the descriptions avoid.
const std::vector<std::string> kCaptions = {
    lowered(core::cp1251::encodeFromUtf8("\"Примеры скриптов\"")),
};

} // namespace

TEST(Library, EveryFileIsWindows1251WithCrLfAndNoMarkOrNul) {
    ASSERT_TRUE(fsys::is_directory(kLibrary)) << kLibrary;
    std::size_t files = 0;
    for (const auto& entry : fsys::recursive_directory_iterator(kLibrary)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        const std::string bytes = readBytes(entry.path());
        const std::string name = entry.path().string();
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_NE(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << name << ": byte-order mark";
        EXPECT_EQ(bytes.find('\0'), std::string::npos) << name << ": NUL";
        // 0x98 is the one byte Windows-1251 leaves unassigned.
        EXPECT_EQ(bytes.find('\x98'), std::string::npos) << name << ": unassigned byte";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
                ADD_FAILURE() << name << ": lone CR at " << i;
            if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
                ADD_FAILURE() << name << ": lone LF at " << i;
        }
    }
    EXPECT_GT(files, 0u);
}

// Every line of a description or of the help text fits the pane that shows it, measured in
// that pane with its own font: the panes scroll sideways and do not wrap.
TEST(Library, EveryLineFitsThePaneThatShowsIt) {
    fit::Panes panes;
    ASSERT_TRUE(fit::isWindowFont(panes.fontFamily(fit::Pane::Tag)))
        << "the panes' font is " << panes.fontFamily(fit::Pane::Tag)
        << ": the fonts of the README's set-up are missing";
    std::size_t measured = 0;
    for (const fsys::path& file : libraryFiles()) {
        const std::optional<fit::Pane> pane = fit::paneOf(file);
        if (!pane)
            continue;
        ++measured;
        const std::string text = fit::shownText(readBytes(file));
        const std::vector<int> widths = panes.widths(*pane, text);
        const std::vector<std::string> lines = shownLines(file);
        const int limit = panes.limit(*pane);
        std::ostringstream wide;
        for (std::size_t i = 0; i < widths.size() && i < lines.size(); ++i)
            if (widths[i] > limit)
                wide << "\n  " << i + 1 << ": " << widths[i] << "/" << limit << ": " << lines[i];
        EXPECT_TRUE(wide.str().empty())
            << inLibrary(file) << " is wider than the " << fit::paneName(*pane) << wide.str();
    }
    EXPECT_GT(measured, 0u);
}

// The panes draw in a proportional font, so spaces line nothing up: a run of spaces after a
// line's indentation is a column that shows ragged.
TEST(Library, NothingIsLinedUpWithRunsOfSpaces) {
    for (const fsys::path& file : libraryFiles()) {
        const std::vector<std::string> lines = shownLines(file);
        std::ostringstream runs;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const std::size_t text = line.find_first_not_of(' ');
            const std::size_t run = line.find("  ", text == std::string::npos ? line.size() : text);
            // Spaces at the end are not seen and line nothing up.
            if (run != std::string::npos && line.find_first_not_of(' ', run) != std::string::npos)
                runs << "\n  " << i + 1 << ": " << line;
        }
        EXPECT_TRUE(runs.str().empty()) << inLibrary(file) << " lines up with spaces" << runs.str();
    }
}

// One heading per kind of section and one term per concept, as reference/vocabulary.txt
// lists them.
TEST(Library, HeadingsAndTermsAreTheVocabularys) {
    const Vocabulary vocabulary = readVocabulary();
    ASSERT_FALSE(vocabulary.headings.empty());
    ASSERT_FALSE(vocabulary.avoided.empty());
    for (const fsys::path& file : libraryFiles()) {
        const std::vector<std::string> lines = shownLines(file);
        const std::string folder = file.parent_path().filename().string();
        if (folder == "Data" || folder == "Data-CSS" || folder == "Dhtml") {
            std::set<std::string> seen;
            for (std::size_t i = 1; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                if (line.empty() || line[0] == ' ')
                    continue;
                EXPECT_TRUE(vocabulary.headings.count(line))
                    << inLibrary(file) << ":" << i + 1 << ": the heading \"" << line
                    << "\" is not in the vocabulary";
                EXPECT_TRUE(seen.insert(line).second)
                    << inLibrary(file) << ":" << i + 1 << ": a second \"" << line << "\"";
            }
        }
        std::string text = lowered(readBytes(file));
        for (const std::string& caption : kCaptions)
            for (std::size_t at; (at = text.find(caption)) != std::string::npos;)
                text.erase(at, caption.size());
        for (const Vocabulary::Avoided& avoid : vocabulary.avoided)
            EXPECT_EQ(text.find(avoid.term), std::string::npos)
                << inLibrary(file) << " says \"" << avoid.written << "\": write \"" << avoid.use
                << "\"";
    }
}

class LibraryPart : public testing::TestWithParam<Part> {};

TEST_P(LibraryPart, EveryListedNameHasAnEntryAndEveryEntryADescription) {
    const Part& part = GetParam();
    const std::vector<std::string> entries = entriesOf(libraryFile(part.listFile));
    ASSERT_FALSE(entries.empty()) << part.listFile;
    const std::set<std::string> unique(entries.begin(), entries.end());
    EXPECT_EQ(unique.size(), entries.size()) << part.listFile << " lists a name twice";

    // An event is held under its listener name or, as the IE-era handlers are, under "on" and
    // that name: onfocusin stands for focusin.
    for (const char* list : part.coverage)
        for (const std::string& name : namesOf(list))
            EXPECT_TRUE(unique.count(name) ||
                        (part.folder == std::string("Dhtml") && unique.count("on" + name)))
                << shown(name) << " of " << list << " is missing";

    for (const std::string& entry : entries) {
        // The name must be usable as a file name on Windows, where the library comes from.
        EXPECT_FALSE(entry.empty()) << part.listFile;
        EXPECT_EQ(entry.find_first_of("<>:\"|?*\\/"), std::string::npos) << shown(entry);
        EXPECT_TRUE(std::none_of(entry.begin(), entry.end(), [](char c) {
            return static_cast<unsigned char>(c) < 32;
        })) << shown(entry);
        EXPECT_TRUE(entry.back() != '.' && entry.back() != ' ' && entry.front() != ' ')
            << shown(entry);
        const fsys::path description = kLibrary / part.folder / fsys::u8path(shown(entry) + ".txt");
        EXPECT_TRUE(fsys::is_regular_file(description) && fsys::file_size(description) > 0)
            << "no description for " << shown(entry) << " in " << part.folder;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, LibraryPart, testing::ValuesIn(kParts), [](const auto& row) {
    std::string name = row.param.folder;
    name += std::to_string(row.index);
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    return name;
});

TEST(Library, EveryDescriptionBelongsToAnEntryAndNoTwoDifferOnlyInCase) {
    std::map<std::string, std::set<std::string>> entriesByFolder;
    for (const Part& part : kParts)
        for (const std::string& entry : entriesOf(libraryFile(part.listFile)))
            entriesByFolder[part.folder].insert(entry);
    for (const auto& [folder, entries] : entriesByFolder) {
        std::map<std::string, std::string> byLowerCase;
        for (const std::string& entry : entries) {
            auto [it, fresh] = byLowerCase.emplace(lowered(entry), entry);
            EXPECT_TRUE(fresh) << shown(entry) << " and " << shown(it->second) << " in " << folder
                               << " would be one file on Windows";
        }
        for (const auto& file : fsys::directory_iterator(kLibrary / folder)) {
            std::string name = core::cp1251::encodeFromUtf8(file.path().filename().string());
            ASSERT_GT(name.size(), 4u);
            name.resize(name.size() - 4);
            EXPECT_TRUE(entries.count(name))
                << folder << "/" << file.path().filename().string() << " belongs to no entry";
        }
    }
}

TEST(Library, TagSyntaxLinesFollowTheTagList) {
    const std::vector<std::string> tags = entriesOf(libraryFile("Теги.txt"));
    const std::vector<std::string> lines = entriesOf(libraryFile("Тег.txt"));
    ASSERT_EQ(lines.size(), tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::string open = "<" + tags[i];
        const std::string& line = lines[i];
        EXPECT_TRUE(lowered(line).rfind(open, 0) == 0 && line.size() > open.size() &&
                    std::string(" >/").find(line[open.size()]) != std::string::npos)
            << "line " << i + 1 << " \"" << shown(line) << "\" is not the syntax of "
            << shown(tags[i]);
    }
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end())) << "the tag list is not alphabetical";
}

TEST(Library, BaseCodeDeclaresTheEncodingTheEditorSavesIn) {
    const std::string h = lowered(readBytes(kLibrary / "h.txt"));
    EXPECT_EQ(h.rfind("<!doctype html>", 0), 0u);
    EXPECT_NE(h.find("windows-1251"), std::string::npos);
    EXPECT_FALSE(readBytes(kLibrary / "help.txt").empty());
}

namespace {

// A description cut into its sections: the definition (heading "") and each heading with the
// lines under it, each line with its number in the file.
struct Section {
    std::string heading;
    std::vector<std::pair<std::size_t, std::string>> lines;
};

std::vector<Section> sectionsOf(const std::vector<std::string>& lines) {
    std::vector<Section> out(1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0 && !lines[i].empty() && lines[i][0] != ' ')
            out.push_back({lines[i], {}});
        else if (!lines[i].empty())
            out.back().lines.emplace_back(i + 1, lines[i]);
    }
    return out;
}

const std::string kDash = " \u2014 ";

std::size_t indentOf(const std::string& line) {
    const std::size_t text = line.find_first_not_of(' ');
    return text == std::string::npos ? line.size() : text;
}

std::string strip(const std::string& line) { return trimmed(line); }

bool hasCyrillic(const std::string& s) {
    for (char32_t c : core::utf8::decode(s))
        if (c >= 0x400 && c <= 0x4FF)
            return true;
    return false;
}

bool startsLowerCase(const std::string& s) {
    const std::u32string c = core::utf8::decode(s.substr(0, 4));
    return !c.empty() &&
           ((c[0] >= U'a' && c[0] <= U'z') || (c[0] >= 0x430 && c[0] <= 0x44F) || c[0] == 0x451);
}

// Letters and digits, as a reader counts a word's length.
std::size_t lettersOf(const std::string& s) {
    std::size_t n = 0;
    for (char32_t c : core::utf8::decode(s))
        n += (c < 128 && (std::isalnum(static_cast<int>(c)) || c == '_')) ||
             (c >= 0x400 && c <= 0x4FF);
    return n;
}

// `name — text`, a name of at most four words: a term and what it means, as the panes'
// rewrapping reads it; "Первое значение — …" is a sentence.
bool isItem(const std::string& text) {
    std::size_t at = text.find(kDash);
    const std::string endDash = " \u2014";
    if (at == std::string::npos && text.size() > endDash.size() &&
        text.compare(text.size() - endDash.size(), endDash.size(), endDash) == 0)
        at = text.size() - endDash.size();
    if (at == std::string::npos || at == 0 || (text.front() == '<' && text.back() == '>'))
        return false;
    const std::string name = text.substr(0, at);
    const bool quoted = name.size() > 1 && name.front() == '"' && name.back() == '"' &&
                        std::count(name.begin(), name.end(), '"') == 2;
    const auto words = quoted ? 1 : std::count(name.begin(), name.end(), ' ') + 1;
    if (words > 4 || name.find(". ") != std::string::npos || name.back() == ',')
        return false;
    const std::u32string first = core::utf8::decode(name.substr(0, 2));
    return !(words > 1 && !first.empty() && first[0] >= 0x410 && first[0] <= 0x42F &&
             name.find(": ") == std::string::npos);
}

// The line goes on with the sentence of the line before it.
bool continues(const std::string& before, const std::string& line) {
    const std::string b = strip(before);
    if (b.empty())
        return false;
    if (std::string(".:;!?").find(b.back()) == std::string::npos)
        return true;
    return (b.back() == '.' || b.back() == ':') && startsLowerCase(strip(line)) &&
           !isItem(strip(line));
}

// A line of markup, CSS or script rather than prose.
bool looksLikeCode(const std::string& line) {
    const std::string s = strip(line);
    if (s.empty())
        return false;
    for (const char* mark : {"{", "}", "/*", "<!--"})
        if (s.find(mark) != std::string::npos)
            return true;
    if (s.front() == '<' && s.back() == '>' &&
        (s.find("</") != std::string::npos || s.find("/>") != std::string::npos ||
         s.find('=') != std::string::npos || s.find(' ') == std::string::npos))
        return true;
    for (const char* end : {");", "(", "{"})
        if (s.size() >= std::strlen(end) &&
            s.compare(s.size() - std::strlen(end), std::string::npos, end) == 0)
            return true;
    return !hasCyrillic(s) && s.find_first_of("<>=;:(){}&|$") != std::string::npos;
}

bool isGenerated(const std::string& heading) {
    return heading == "Поддержка" || heading == "См. также";
}

std::vector<fsys::path> descriptions() {
    std::vector<fsys::path> out;
    for (const fsys::path& file : libraryFiles()) {
        const std::string folder = file.parent_path().filename().string();
        if (folder == "Data" || folder == "Data-CSS" || folder == "Dhtml")
            out.push_back(file);
    }
    return out;
}

} // namespace

TEST(Library, SectionsComeInTheVocabularysOrder) {
    const std::vector<std::string> order = readVocabulary().order;
    for (const fsys::path& file : descriptions()) {
        std::size_t last = 0;
        for (const Section& section : sectionsOf(shownLines(file))) {
            if (section.heading.empty())
                continue;
            const auto at = std::find(order.begin(), order.end(), section.heading);
            ASSERT_NE(at, order.end()) << inLibrary(file) << ": " << section.heading;
            const auto index = static_cast<std::size_t>(at - order.begin());
            EXPECT_GE(index, last) << inLibrary(file) << ": \"" << section.heading
                                   << "\" comes after a section the vocabulary lists later";
            last = index;
        }
    }
}

// The panes draw in a proportional font, so a line shows how it belongs to the one above only
// by its indentation: an item's and the definition's further lines are indented four, code
// goes at most one step (four spaces) deeper than its line above and never under a column of
// it, and a paragraph does not end in a line of one short word.
TEST(Library, LinesAreLaidOutByTheAuthoringRules) {
    for (const fsys::path& file : descriptions()) {
        std::ostringstream found;
        for (const Section& section : sectionsOf(shownLines(file))) {
            if (isGenerated(section.heading))
                continue;
            const std::string* before = nullptr;
            std::size_t beforeNumber = 0;
            bool inItem = false;
            for (const auto& [number, line] : section.lines) {
                const std::size_t indent = indentOf(line);
                if (before && beforeNumber + 1 != number)
                    before = nullptr; // an empty line between
                if (section.heading.empty()) {
                    if (number > 1 && indent != 4)
                        found << "\n  " << number
                              << ": the definition goes on indented four: " << line;
                    before = &line;
                    beforeNumber = number;
                    continue;
                }
                const bool code =
                    section.heading == "Пример" ||
                    (section.heading == "Синтаксис" && looksLikeCode(line) && !isItem(strip(line)));
                if (code) {
                    if (before && (section.heading == "Пример" || looksLikeCode(*before))) {
                        const std::size_t above = indentOf(*before);
                        if (indent > above + 4 || (indent > above && (indent - above) % 2))
                            found << "\n  " << number
                                  << ": lined up under the line above: " << line;
                    }
                    inItem = false;
                } else {
                    if (indent == 2) {
                        if (!before || !continues(*before, line))
                            inItem = isItem(strip(line));
                        else if (inItem && !strip(*before).ends_with("\u2026") &&
                                 line.find(kDash) == std::string::npos)
                            found << "\n  " << number
                                  << ": an item goes on indented four: " << line;
                    }
                    if (before && line.find(' ', indent) == std::string::npos &&
                        lettersOf(line) <= 4 && (indent == 2 || indent == 4) &&
                        strip(line).front() != '<' && before->find('<') == std::string::npos &&
                        !looksLikeCode(line) && hasCyrillic(*before) && continues(*before, line))
                        found << "\n  " << number
                              << ": one short word ends the paragraph: " << line;
                }
                before = &line;
                beforeNumber = number;
            }
        }
        EXPECT_TRUE(found.str().empty()) << inLibrary(file) << found.str();
    }
}

// The values of a CSS property are named one way, in Russian: <длина>, <цвет>, <целое>; a
// longhand's value as <'name'>; <x> and <n> as the letters they are.
TEST(Library, CssValuePlaceholdersAreRussian) {
    std::set<std::string> elements;
    for (const std::string& tag : entriesOf(libraryFile("Теги.txt")))
        elements.insert(shown(tag));
    elements.insert({"marker", "mask"}); // SVG's, which the CSS descriptions name
    for (const fsys::path& file : libraryFiles()) {
        if (file.parent_path().filename() != "Data-CSS")
            continue;
        for (const Section& section : sectionsOf(shownLines(file))) {
            if (section.heading == "Пример")
                continue;
            for (const auto& [number, line] : section.lines)
                for (std::size_t at = line.find('<'); at != std::string::npos;
                     at = line.find('<', at + 1)) {
                    const std::size_t end = line.find('>', at);
                    if (end == std::string::npos)
                        break;
                    const std::string name = line.substr(at + 1, end - at - 1);
                    const bool latin =
                        !name.empty() && std::islower(static_cast<unsigned char>(name[0])) &&
                        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") ==
                            std::string::npos;
                    EXPECT_FALSE(latin && name.size() > 1 && !elements.count(name))
                        << inLibrary(file) << ":" << number << ": <" << name << "> is not Russian";
                }
        }
    }
}

// A shorthand gives its initial value one way: what its longhands start at.
TEST(Library, ShorthandsGiveTheirInitialValueByTheirLonghands) {
    for (const fsys::path& file : libraryFiles()) {
        if (file.parent_path().filename() != "Data-CSS")
            continue;
        const std::vector<Section> sections = sectionsOf(shownLines(file));
        const auto has = [&](const char* heading) {
            return std::find_if(sections.begin(), sections.end(),
                                [&](const Section& s) { return s.heading == heading; });
        };
        if (has("Задаёт свойства") == sections.end())
            continue;
        const auto initial = has("Начальное значение");
        ASSERT_NE(initial, sections.end()) << inLibrary(file);
        ASSERT_FALSE(initial->lines.empty()) << inLibrary(file);
        const std::string first = strip(initial->lines.front().second);
        EXPECT_TRUE(first.rfind("у входящих свойств:", 0) == 0 ||
                    first.rfind("у всех входящих свойств:", 0) == 0)
            << inLibrary(file) << ": " << first;
    }
}

// The generated sections: «Поддержка» has a line for each of the four browsers, in order, and
// IE's after them when there is one; every name under «См. также» is an entry of the list
// its caption names, or of the entry's own list when it has none.
TEST(Library, SupportAndSeeAlsoNameBrowsersAndEntriesTheLibraryHolds) {
    std::map<std::string, std::set<std::string>> byCaption; // UTF-8 names by list caption
    for (const Part& part : kParts)
        for (const std::string& entry : entriesOf(libraryFile(part.listFile)))
            byCaption[part.caption].insert(shown(entry));
    std::size_t supported = 0, related = 0;
    for (const Part& part : kParts) {
        for (const std::string& entry : entriesOf(libraryFile(part.listFile))) {
            const fsys::path file = kLibrary / part.folder / fsys::u8path(shown(entry) + ".txt");
            for (const Section& section : sectionsOf(shownLines(file))) {
                if (section.heading == "Поддержка") {
                    ++supported;
                    std::vector<std::string> browsers;
                    for (const auto& [number, line] : section.lines)
                        if (indentOf(line) == 2)
                            browsers.push_back(strip(line).substr(0, strip(line).find(kDash)));
                    std::vector<std::string> expected = {"Chrome", "Edge", "Firefox", "Safari"};
                    if (browsers.size() == 5)
                        expected.push_back("IE");
                    EXPECT_EQ(browsers, expected) << inLibrary(file);
                    EXPECT_TRUE(strip(section.lines.back().second).ends_with("."))
                        << inLibrary(file);
                } else if (section.heading == "См. также") {
                    ++related;
                    // Each line begins a group of names or goes on with the one before it.
                    std::vector<std::pair<std::string, std::string>> groups; // caption, names
                    for (const auto& [number, line] : section.lines) {
                        const std::string text = strip(line);
                        const std::size_t colon = text.find(": ");
                        const bool captioned = indentOf(line) == 2 && colon != std::string::npos &&
                                               byCaption.count(text.substr(0, colon));
                        if (captioned)
                            groups.push_back({text.substr(0, colon), text.substr(colon + 2)});
                        else if (groups.empty() || strip(groups.back().second).ends_with("."))
                            groups.push_back({part.caption, text});
                        else
                            groups.back().second += " " + text;
                    }
                    for (const auto& [caption, names] : groups) {
                        EXPECT_TRUE(names.ends_with(".")) << inLibrary(file) << ": " << names;
                        std::istringstream in(names.substr(0, names.size() - 1));
                        for (std::string name; std::getline(in, name, ',');)
                            EXPECT_TRUE(byCaption[caption].count(strip(name)))
                                << inLibrary(file) << " names " << strip(name) << " under \""
                                << caption << "\", which does not hold it";
                    }
                }
            }
        }
    }
    EXPECT_GT(supported, 0u);
    EXPECT_GT(related, 0u);
}

// The package and the launcher's upgrade carry what the build wrote: every source of the
// library, and nothing else, is in the built library.
TEST(Library, TheBuiltLibraryHoldsEverySourceAndNoOtherFile) {
    const fsys::path sources = fsys::path(TEGOPLET_SOURCE_DIR) / "reference" / "library";
    std::set<std::string> fromSources, built;
    for (const auto& entry : fsys::recursive_directory_iterator(sources))
        if (entry.is_regular_file())
            fromSources.insert(fsys::relative(entry.path(), sources).generic_string());
    for (const fsys::path& file : libraryFiles())
        built.insert(fsys::relative(file, kLibrary).generic_string());
    ASSERT_FALSE(fromSources.empty());
    for (const std::string& name : fromSources)
        EXPECT_TRUE(built.count(name)) << name << " is not in the built library";
    for (const std::string& name : built)
        EXPECT_TRUE(fromSources.count(name))
            << name << " is in the built library but has no source";
}
