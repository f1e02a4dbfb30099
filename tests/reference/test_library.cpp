// The shipped library as the build writes it, read byte for byte.
#include "core/Cp1251.h"
#include "core/LineList.h"
#include "PaneFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <ostream>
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
};

void PrintTo(const Part& part, std::ostream* os) { *os << part.listFile; }

const std::vector<Part> kParts = {
    {"Теги.txt", "Data",
     {"html-elements.txt", "html-elements-obsolete.txt", "html-tag-names-extra.txt"}},
    {"CSS.txt", "Data-CSS", {"css-properties.txt", "css-legacy.txt"}},
    {"Sv.txt", "Dhtml", {"dhtml-properties.txt"}},
    {"Filter.txt", "Dhtml", {"dhtml-filters.txt"}},
    {"Event.txt", "Dhtml", {"event-handlers.txt", "event-handlers-legacy.txt"}},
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
    std::set<std::string> headings;                     // UTF-8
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
    std::istringstream in(readBytes(fsys::path(TEGOPLET_SOURCE_DIR) / "reference" / "vocabulary.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("heading:", 0) == 0) {
            v.headings.insert(trimmed(line.substr(8)));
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

    for (const char* list : part.coverage)
        for (const std::string& name : namesOf(list))
            EXPECT_TRUE(unique.count(name)) << shown(name) << " of " << list << " is missing";

    for (const std::string& entry : entries) {
        // The name must be usable as a file name on Windows, where the library comes from.
        EXPECT_FALSE(entry.empty()) << part.listFile;
        EXPECT_EQ(entry.find_first_of("<>:\"|?*\\/"), std::string::npos) << shown(entry);
        EXPECT_TRUE(std::none_of(entry.begin(), entry.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 32; }))
            << shown(entry);
        EXPECT_TRUE(entry.back() != '.' && entry.back() != ' ' && entry.front() != ' ')
            << shown(entry);
        const fsys::path description =
            kLibrary / part.folder / fsys::u8path(shown(entry) + ".txt");
        EXPECT_TRUE(fsys::is_regular_file(description) && fsys::file_size(description) > 0)
            << "no description for " << shown(entry) << " in " << part.folder;
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, LibraryPart, testing::ValuesIn(kParts),
                         [](const auto& info) {
                             std::string name = info.param.folder;
                             name += std::to_string(info.index);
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
