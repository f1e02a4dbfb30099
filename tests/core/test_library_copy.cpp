// The user's copy of the library through an upgrade, case by case: a package version 1 is
// copied, the user (or a killed start, or something odder) leaves the copy in some state,
// then version 2 is installed and the next start brings the copy up to date. Each case says
// what the copy then holds, byte for byte with modes and links, and what the user is told.
#include "Trees.h"
#include "core/LibraryCopy.h"
#include "core/Manifest.h"
#include "core/Sha256.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mf = core::manifest;
using trees::file;
using trees::folder;
using trees::link;
using trees::Tree;
using trees::with;

namespace {

const Tree kV1 = {
    {".", folder()},    {"Теги.txt", file("a\r\nb\r\n")}, {"Тег.txt", file("<a>\r\n<b>\r\n")},
    {"Data", folder()}, {"Data/a.txt", file("a 1\r\n")},  {"Data/b.txt", file("b 1\r\n")},
};
const Tree kV2 = with(kV1, {{"Теги.txt", file("a\r\nb\r\nc\r\n")},
                            {"Data/a.txt", file("a 2\r\n")},
                            {"Data/b.txt", file("b 2\r\n")},
                            {"Data/c.txt", file("c 2\r\n")}});

// The manifest a correct start should leave for this tree. Folders get no line. A file's entry
// begins with 'f' and holds its bytes from the eighth character on, so the first seven stay out of
// both hash and size: "a 1\r\n" is listed with size 5.
std::string manifestOf(const Tree& tree) {
    mf::Manifest m;
    for (const auto& [rel, entry] : tree)
        if (entry[0] == 'f') {
            core::Sha256 sha;
            sha.update(entry.substr(7));
            m[rel] = {sha.hex(), entry.size() - 7};
        }
    return mf::write(m);
}

// The earlier launcher's manifest of a tree: the same lines, paths as they are, no first line.
std::string shellManifestOf(const Tree& tree) {
    std::string text = manifestOf(tree);
    // Erases up to and including the first line break; without one, npos + 1 wraps to 0 and
    // nothing is erased.
    text.erase(0, text.find('\n') + 1);
    return text;
}

// One temporary folder for a whole case: the packages v1 and v2, the data folder, and files
// outside it that must stay untouched. The data folder is only named here, so the first start has
// to create it. Pass a Sandbox by reference, since the destructor of a copy would delete the
// folder while the original is still in use.
struct Sandbox {
    std::string base, data, copy;
    Sandbox() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tegoplet-copy-XXXXXX").string();
        // Throws because gtest's fatal assertions cannot be used in a constructor.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        base = pattern;
        data = base + "/data";
        copy = data + "/tegoplet";
    }
    // The iterator yields a folder before going down into it, so chmod opens a closed folder in
    // time for it to be read. Links are passed over because chmod follows them and would change
    // their target. Errors are dropped, as cleaning up should not end the test run.
    ~Sandbox() {
        std::error_code ignored;
        // What a case made read-only goes too.
        for (auto& e : std::filesystem::recursive_directory_iterator(base, ignored))
            if (e.is_directory(ignored) && !e.is_symlink(ignored))
                ::chmod(e.path().c_str(), 0755);
        std::filesystem::remove_all(base, ignored);
    }
    std::string at(const std::string& rel) const { return copy + "/" + rel; }
    // Makes missing parent folders and replaces what the file held. The mode 0644 applies only to
    // a new file; an existing one keeps its mode, so cases that need another mode call chmod
    // afterwards.
    void write(const std::string& path, std::string_view bytes) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
    // Adds to a file that is already there; a missing one is not created.
    void append(const std::string& path, std::string_view bytes) const {
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        (void)!::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
    // Names directly in the data folder, without what lies below them. Comparing them shows
    // whether a staging or previous folder was left behind. They come in the tree's order, so the
    // expected lists must be written in it: ".tegoplet.Zz9Zz9" before ".tegoplet.aaaaaa".
    std::vector<std::string> dataNames() const {
        std::vector<std::string> out;
        for (const auto& [rel, entry] : trees::read(data))
            if (rel != "." && rel.find('/') == std::string::npos)
                out.push_back(rel);
        return out;
    }
};

// The copy without its manifest, which no package contains and which the test compares separately.
// The "." entry stays, so the mode of the copy's own folder is compared too.
Tree library(const std::string& copy) {
    Tree t = trees::read(copy);
    t.erase(".tegoplet-manifest");
    return t;
}

// The rows below fill these fields by position, so a new field belongs at the end with a default
// value; anywhere else it would shift the values of existing rows.
struct Case {
    const char* name;
    std::function<void(const Sandbox&)> change; // what happens to the copy of version 1
    Tree expected;                              // the copy after the start of version 2
    std::vector<std::string> notes = {};        // each note holds one of these, in order
    std::vector<std::string> dataNames = {"tegoplet"};
    Tree v1Extra = {}, v2Extra = {}; // besides kV1 and kV2
    // Also decides what the third start must say: nothing after an upgrade, the same notes again
    // after a refusal.
    bool upgraded = true;            // else the copy keeps version 1's manifest
};

// gtest finds this through the namespace of Case and prints the name; otherwise a failure would
// show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// 255 bytes is the usual limit for one name on Linux file systems, so not even a short suffix
// could be added to it while copying.
std::string longName() { return std::string(255, 'n'); }
// Forty nested folders and a file, "d/d/.../f", 81 characters in all.
std::string deepPath() {
    std::string p;
    for (int i = 0; i < 40; ++i)
        p += "d/";
    return p + "f";
}

// Version 2 with nothing of the user's: files the user did not change but version 2 did go
// beside the user's, as NAME.new, where the manifest cannot say what was installed.
Tree unknownOutcome() {
    // Тег.txt is the same in both versions and Data/c.txt finds nothing in its way, so neither
    // gets a .new beside it.
    return with(kV2, {{"Теги.txt", file("a\r\nb\r\n")},
                      {"Теги.txt.new", file("a\r\nb\r\nc\r\n")},
                      {"Data/a.txt", file("a 1\r\n")},
                      {"Data/a.txt.new", file("a 2\r\n")},
                      {"Data/b.txt", file("b 1\r\n")},
                      {"Data/b.txt.new", file("b 2\r\n")}});
}

// Built before main from kV1 and kV2, which must therefore stay above it in this file. Trees that
// need loops come from lambdas called on the spot.
const Case kCases[] = {
    {"NothingOfTheUsers", [](const Sandbox&) {}, kV2},
    {"TheUsersEdits",
     [](const Sandbox& s) {
         // Text added at the end is carried over: version 1's "a, b" is replaced by version 2's
         // "a, b, c", and the user's blank line and "новый" follow it, with no .new file.
         s.append(s.at("Теги.txt"), "\r\nновый\r\n");
         // Here the old text itself is replaced, so there is no added end to carry over: the
         // user's file stays and version 2's goes beside it. Data/a.txt, which the user deletes,
         // must not come back even though version 2 changed it.
         s.write(s.at("Data/b.txt"), "b: моё\r\n");
         s.write(s.at("Data/мой.txt"), "мой\r\n");
         ::unlink(s.at("Data/a.txt").c_str());
         s.write(s.at("Мои/x.txt"), "x\r\n");
     },
     with(kV2, {{"Теги.txt", file("a\r\nb\r\nc\r\n\r\nновый\r\n")},
                {"Data/a.txt", ""},
                {"Data/b.txt", file("b: моё\r\n")},
                {"Data/b.txt.new", file("b 2\r\n")},
                {"Data/мой.txt", file("мой\r\n")},
                {"Мои", folder()},
                {"Мои/x.txt", file("x\r\n")}})},
    {"OddNamesOfTheUsers",
     [](const Sandbox& s) {
         // Each file holds its own name, so two files mixed up in copying would show.
         for (const char* name : {"Data/new\nline.txt", "Data/tab\there", "Data/back\\slash", "-x",
                                  "--", "Data/\xff\xfe.txt", " space ", "Data/\r"})
             s.write(s.at(name), name);
         s.write(s.at(longName()), "long");
         s.write(s.at(deepPath()), "deep");
         ::mkfifo(s.at("Data/pipe").c_str(), 0644);
     },
     [] {
         Tree t = kV2;
         for (const char* name : {"Data/new\nline.txt", "Data/tab\there", "Data/back\\slash", "-x",
                                  "--", "Data/\xff\xfe.txt", " space ", "Data/\r"})
             t[name] = file(name);
         t[longName()] = file("long");
         // A tree lists folders as entries of their own, so every parent of the deep file is
         // added: the loop cuts the path at each slash, giving "d", "d/d" and so on, forty in all.
         std::string p = deepPath();
         for (std::size_t slash = p.find('/'); slash != std::string::npos;
              slash = p.find('/', slash + 1))
             t[p.substr(0, slash)] = folder();
         t[p] = file("deep");
         // A pipe has to be made anew and not read: opening one for reading waits until somebody
         // writes to it.
         t["Data/pipe"] = trees::fifo();
         return t;
     }()},
    {"OddNamesOfThePackage",
     [](const Sandbox& s) { s.write(s.at("Data/-x"), "x: мой"); },
     with(kV2, {{"Data/odd\nname\t\\.txt", file("o 2")},
                {"Data/-x", file("x: мой")},
                {"Data/-x.new", file("x 2")},
                {"\xff", file("ff 2")}}),
     {},
     {"tegoplet"},
     {{"Data/odd\nname\t\\.txt", file("o 1")}, {"Data/-x", file("x 1")}, {"\xff", file("ff 1")}},
     {{"Data/odd\nname\t\\.txt", file("o 2")}, {"Data/-x", file("x 2")}, {"\xff", file("ff 2")}}},
    {"AGarbledManifest",
     [](const Sandbox& s) {
         // The length is given because the text starts with a zero byte, where a plain C string
         // would end.
         s.write(s.at(".tegoplet-manifest"), std::string("\0\xff\n\n garbage\n", 13));
     },
     unknownOutcome()},
    {"ATruncatedManifest",
     [](const Sandbox& s) {
         // Cut within the line of Data/b.txt: what comes before it is still known.
         std::string text = trees::bytesOf(s.at(".tegoplet-manifest"));
         // Lines stand in path order, so the one for Data/a.txt survives and that file is replaced
         // as usual. Data/b.txt and the two Cyrillic names come later and are lost, so Data/b.txt
         // and Теги.txt count as unknown and get a .new.
         s.write(s.at(".tegoplet-manifest"), text.substr(0, text.find("Data/b.t")));
     },
     with(unknownOutcome(), {{"Data/a.txt", file("a 2\r\n")}, {"Data/a.txt.new", ""}})},
    {"AManifestThatIsAFolder",
     [](const Sandbox& s) {
         ::unlink(s.at(".tegoplet-manifest").c_str());
         // The test also reads the manifest afterwards, so a proper file must have taken the place
         // of this folder.
         trees::make(s.at(".tegoplet-manifest"), {{"x", file("x")}});
     },
     unknownOutcome()},
    {"AManifestThatIsALinkOut",
     [](const Sandbox& s) {
         // The link is not followed: the file it names stays as it is, and tells nothing.
         s.write(s.base + "/outside", trees::bytesOf(s.at(".tegoplet-manifest")));
         ::unlink(s.at(".tegoplet-manifest").c_str());
         ::symlink((s.base + "/outside").c_str(), s.at(".tegoplet-manifest").c_str());
     },
     unknownOutcome()},
    {"AManifestNamingPathsOutOfTheCopy",
     [](const Sandbox& s) {
         // Holds the same bytes as version 1's Data/a.txt, so that the false manifest line fits it
         // exactly.
         s.write(s.data + "/victim", "a 1\r\n");
         std::string text = trees::bytesOf(s.at(".tegoplet-manifest"));
         // Takes the 64 hex digits of the first hash, that of Data/a.txt, and its size 5. With
         // them "../victim" looks like an installed, unchanged file that version 2 no longer has;
         // were the path followed, it could be taken for one to remove. The expected names show
         // that victim is still there.
         std::string line = text.substr(text.find('\n') + 1, 64) + " 5 ";
         s.write(s.at(".tegoplet-manifest"),
                 text + line + "../victim\n" + line + "/etc/hostname\n");
     },
     kV2,
     {},
     {"tegoplet", "victim"}},
    {"TheShellLaunchersManifest",
     [](const Sandbox& s) {
         // The older form must serve as well as the new one: the same three edits end as they do
         // in TheUsersEdits.
         s.write(s.at(".tegoplet-manifest"), shellManifestOf(kV1));
         s.append(s.at("Теги.txt"), "\r\nновый\r\n");
         s.write(s.at("Data/b.txt"), "b: моё\r\n");
         ::unlink(s.at("Data/a.txt").c_str());
     },
     with(kV2, {{"Теги.txt", file("a\r\nb\r\nc\r\n\r\nновый\r\n")},
                {"Data/a.txt", ""},
                {"Data/b.txt", file("b: моё\r\n")},
                {"Data/b.txt.new", file("b 2\r\n")}})},
    {"TheUsersLinks",
     [](const Sandbox& s) {
         // The links are kept as links, with their targets unread. Data/b.txt turned into a link
         // counts as the user's change, so version 2's file goes beside it. OUTSIDE and OUTDIR in
         // the expected tree stand for paths that are known only once the sandbox exists.
         s.write(s.base + "/outside.txt", "secret");
         // The test compares this folder before and after the start, so anything written or
         // removed through the link would show.
         trees::make(s.base + "/outdir", {{"x.txt", file("x")}});
         ::symlink("a.txt", s.at("Data/inside").c_str());
         ::symlink((s.base + "/outside.txt").c_str(), s.at("outside").c_str());
         ::symlink((s.base + "/outdir").c_str(), s.at("Data/outdir").c_str());
         ::symlink("nowhere", s.at("dangling").c_str());
         ::unlink(s.at("Data/b.txt").c_str());
         ::symlink("a.txt", s.at("Data/b.txt").c_str());
         // A link where version 2 brings a new file: the new file goes beside.
         ::symlink("a.txt", s.at("Data/c.txt").c_str());
     },
     with(kV2, {{"Data/inside", link("a.txt")},
                {"outside", link("OUTSIDE")},
                {"Data/outdir", link("OUTDIR")},
                {"dangling", link("nowhere")},
                {"Data/b.txt", link("a.txt")},
                {"Data/b.txt.new", file("b 2\r\n")},
                {"Data/c.txt", link("a.txt")},
                {"Data/c.txt.new", file("c 2\r\n")}})},
    {"TheUsersLinkOrFileInPlaceOfAFolder",
     [](const Sandbox& s) {
         // Linked now leads to Data, so writing Linked/x.txt would put a package file into Data.
         // The whole folder is left out instead, including n.txt, which is new in version 2.
         std::filesystem::remove_all(s.at("Linked"));
         ::symlink("Data", s.at("Linked").c_str());
         // The notes come in path order, Filed before Linked. Filed is reported although its y.txt
         // is the same in both versions.
         std::filesystem::remove_all(s.at("Filed"));
         s.write(s.at("Filed"), "мой файл");
     },
     with(kV2, {{"Linked", link("Data")}, {"Filed", file("мой файл")}}),
     {"Filed was left out: yours of that name is not a folder",
      "Linked was left out: yours of that name is not a folder"},
     {"tegoplet"},
     {{"Linked", folder()},
      {"Linked/x.txt", file("x 1")},
      {"Filed", folder(0700)},
      {"Filed/y.txt", file("y 1")}},
     {{"Linked", folder()},
      {"Linked/x.txt", file("x 2")},
      {"Linked/n.txt", file("n 2")},
      {"Filed", folder(0700)},
      {"Filed/y.txt", file("y 1")}}},
    {"TheUsersModes",
     [](const Sandbox& s) {
         ::chmod(s.at("Data/a.txt").c_str(), 0600); // unchanged: replaced, and still private
         // Overwriting keeps the old mode, hence the chmod that follows. The user's file keeps
         // 0640, while the .new beside it does not take that mode over.
         s.write(s.at("Data/b.txt"), "b: моё\r\n");
         ::chmod(s.at("Data/b.txt").c_str(), 0640);
         s.write(s.at("Мои/x.txt"), "x");
         ::chmod(s.at("Мои/x.txt").c_str(), 0600);
         ::chmod(s.at("Мои").c_str(), 0700);
         ::chmod(s.at("Data").c_str(), 0700);
         ::chmod(s.copy.c_str(), 0750);
     },
     with(kV2, {{".", folder(0750)},
                {"Data", folder(0700)},
                {"Data/a.txt", file("a 2\r\n", 0600)},
                {"Data/b.txt", file("b: моё\r\n", 0640)},
                {"Data/b.txt.new", file("b 2\r\n")},
                {"Мои", folder(0700)},
                {"Мои/x.txt", file("x", 0600)}})},
    {"AReadOnlyFolderOfTheCopy", [](const Sandbox& s) { ::chmod(s.at("Data").c_str(), 0555); },
     with(kV2, {{"Data", folder(0555)}})},
    {"AReadOnlyCopy",
     [](const Sandbox& s) { ::chmod(s.copy.c_str(), 0555); },
     with(kV1, {{".", folder(0555)}}),
     {"could not be brought up to date: it is read-only"},
     {"tegoplet"},
     {},
     {},
     false},
    {"ACopyReadOnlyThroughout",
     [](const Sandbox& s) {
         // It is the mode of the copy's own folder that stops the update: in
         // AReadOnlyFolderOfTheCopy only Data is read-only, and its files are still replaced.
         for (const char* f : {"Теги.txt", "Тег.txt", "Data/a.txt", "Data/b.txt"})
             ::chmod(s.at(f).c_str(), 0444);
         ::chmod(s.at("Data").c_str(), 0555);
         ::chmod(s.copy.c_str(), 0555);
     },
     [] {
         Tree t = with(kV1, {{".", folder(0555)}, {"Data", folder(0555)}});
         // Rebuilds each entry from the same bytes, cut out after the first seven characters, with
         // mode 0444.
         for (const char* f : {"Теги.txt", "Тег.txt", "Data/a.txt", "Data/b.txt"})
             t[f] = file(t[f].substr(7), 0444);
         return t;
     }(),
     {"could not be brought up to date: it is read-only"},
     {"tegoplet"},
     {},
     {},
     false},
    {"AStartKilledBetweenTheTwoRenames",
     [](const Sandbox& s) {
         // The killed start had moved the copy aside and not yet put the new one in its place, so
         // .tegoplet.previous is the only place with the user's text. It has to be brought back
         // and upgraded, not cleared away; the added line in the result shows that it was.
         s.append(s.at("Теги.txt"), "\r\nновый\r\n");
         ::rename(s.copy.c_str(), (s.data + "/.tegoplet.previous").c_str());
     },
     with(kV2, {{"Теги.txt", file("a\r\nb\r\nc\r\n\r\nновый\r\n")}})},
    {"StagingFoldersOfKilledStarts",
     [](const Sandbox& s) {
         // Ours: removed, read-only folders within included.
         trees::make(s.data + "/.tegoplet.abc123",
                     {{"Data", folder(0555)}, {"Data/x.txt", file("x", 0444)}, {"l", link("/")}});
         // Here the copy itself is in place, so a previous folder is merely a leftover and goes,
         // unlike in AStartKilledBetweenTheTwoRenames.
         trees::make(s.data + "/.tegoplet.previous",
                     {{"Data", folder(0500)}, {"Data/y", file("y")}});
         // Not ours by name or kind: left alone; a link is never followed.
         trees::make(s.base + "/outdir", {{"x.txt", file("x")}});
         ::symlink((s.base + "/outdir").c_str(), (s.data + "/.tegoplet.Zz9Zz9").c_str());
         // Eight characters after the last dot, where the removed abc123 has six.
         trees::make(s.data + "/.tegoplet.toolong7", {{"x", file("x")}});
         // The name fits, but this is a plain file and not a folder.
         s.write(s.data + "/.tegoplet.aaaaaa", "a file");
         // Giving a folder to another user takes root, so this part runs only then, and the
         // expected names below depend on the same check. The six letters of "nobody" fit the
         // pattern; only the owner differs.
         if (::geteuid() == 0) {
             trees::make(s.data + "/.tegoplet.nobody", {{"x", file("x")}});
             (void)!::chown((s.data + "/.tegoplet.nobody").c_str(), 65534, 65534);
         }
     },
     kV2,
     {},
     ::geteuid() == 0
         ? std::vector<std::string>{".tegoplet.Zz9Zz9", ".tegoplet.aaaaaa", ".tegoplet.nobody",
                                    ".tegoplet.toolong7", "tegoplet"}
         : std::vector<std::string>{".tegoplet.Zz9Zz9", ".tegoplet.aaaaaa", ".tegoplet.toolong7",
                                    "tegoplet"}},
};

class LibraryCopy : public testing::TestWithParam<Case> {
protected:
    // With a fixed umask, new files and folders get the same modes whatever the caller's shell has
    // set. It belongs to the whole process, so TearDown puts it back.
    void SetUp() override { mask = ::umask(022); }
    void TearDown() override { ::umask(mask); }
    mode_t mask = 0;
};

// The links of TheUsersLinks name the sandbox, which each run makes anew.
Tree resolved(Tree t, const Sandbox& s) {
    // Works on its own copy of the tree, so the shared row keeps its placeholders.
    for (auto& [rel, entry] : t) {
        if (entry == link("OUTSIDE"))
            entry = link(s.base + "/outside.txt");
        if (entry == link("OUTDIR"))
            entry = link(s.base + "/outdir");
    }
    return t;
}

void expectNotes(const std::vector<std::string>& notes, const std::vector<std::string>& expected) {
    // Guards the indexing below. A fatal failure here leaves this function only, and the calling
    // test goes on with its other checks.
    ASSERT_EQ(notes.size(), expected.size()) << testing::PrintToString(notes);
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_THAT(notes[i], testing::HasSubstr(expected[i]));
}

// Three starts on one data folder: the first installs version 1, the second upgrades what the case
// left behind, and the third must change nothing.
TEST_P(LibraryCopy, TheNextStartOfANewVersion) {
    const Case& c = GetParam();
    Sandbox s;
    Tree v1 = kV1, v2 = kV2;
    v1.insert(c.v1Extra.begin(), c.v1Extra.end());
    // Assignment replaces an entry that kV2 already has, whereas insert above would keep the old
    // one.
    for (const auto& [rel, entry] : c.v2Extra)
        v2[rel] = entry;
    trees::make(s.base + "/v1", v1);
    trees::make(s.base + "/v2", v2);

    core::librarycopy::Start first = core::librarycopy::prepare(s.base + "/v1", s.data);
    EXPECT_EQ(first.folder, s.copy);
    EXPECT_THAT(first.notes, testing::IsEmpty());
    // Fatal, since the case's change and its expected tree both assume an exact copy of version 1.
    ASSERT_EQ(library(s.copy), v1);
    EXPECT_EQ(trees::read(s.copy)[".tegoplet-manifest"], file(manifestOf(v1)));

    c.change(s);
    // Taken after the change, because it is the change that creates these files.
    Tree outside = trees::read(s.base + "/outdir");
    std::string outsideFile = trees::bytesOf(s.base + "/outside");

    core::librarycopy::Start second = core::librarycopy::prepare(s.base + "/v2", s.data);
    EXPECT_EQ(second.folder, s.copy);
    expectNotes(second.notes, c.notes);
    Tree expected = resolved(c.expected, s);
    EXPECT_EQ(library(s.copy), expected);
    // Compares the manifest's bytes without its mode. After a refused upgrade it must still
    // describe version 1, or the next start would judge the user's files against the wrong hashes.
    EXPECT_EQ(trees::read(s.copy)[".tegoplet-manifest"].substr(7),
              c.upgraded ? manifestOf(v2) : manifestOf(v1));
    EXPECT_EQ(s.dataNames(), c.dataNames);
    EXPECT_EQ(trees::read(s.base + "/outdir"), outside);
    EXPECT_EQ(trees::bytesOf(s.base + "/outside"), outsideFile);

    // The next start finds nothing to do, or the same reason not to.
    Tree after = trees::read(s.data);
    core::librarycopy::Start third = core::librarycopy::prepare(s.base + "/v2", s.data);
    EXPECT_EQ(third.folder, s.copy);
    // A folder that was left out is reported by the upgrade alone and not again; a refused upgrade
    // gives its reason at every start.
    expectNotes(third.notes, c.upgraded ? std::vector<std::string>{} : c.notes);
    EXPECT_EQ(trees::read(s.data), after);
}

// Each row runs as a test of its own under its name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryCopy, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& row) { return row.param.name; });

TEST(LibraryCopyStart, WhereThereIsNothingToCopyOrNoWhereToCopyTo) {
    Sandbox s;
    core::librarycopy::Start start = core::librarycopy::prepare(s.base + "/none", s.data);
    // An empty folder tells the caller that there is no library to use.
    EXPECT_EQ(start.folder, "");
    EXPECT_THAT(start.notes,
                testing::ElementsAre("the installed library " + s.base + "/none is missing"));

    // A copy that is there is still the user's library without an installed one.
    trees::make(s.copy, {{"Теги.txt", file("a\r\n")}});
    start = core::librarycopy::prepare(s.base + "/none", s.data);
    EXPECT_EQ(start.folder, s.copy);
    EXPECT_THAT(start.notes, testing::IsEmpty());

    trees::make(s.base + "/v1", kV1);
    s.write(s.base + "/file", "");
    // A plain file stands where a parent folder is needed, so making the data folder fails even
    // for root, whom a read-only mode would not stop.
    start = core::librarycopy::prepare(s.base + "/v1", s.base + "/file/data");
    EXPECT_EQ(start.folder, "");
    EXPECT_THAT(start.notes, testing::ElementsAre(testing::HasSubstr("could not be made")));
}

TEST(LibraryCopyStart, DataFolderFromTheEnvironment) {
    struct Row {
        const char* xdg;
        const char* home;
        std::string expected;
    };
    // An empty or relative XDG_DATA_HOME counts as unset and HOME is used. Trailing separators go,
    // but "/" stays whole: "/x/data//" gives "/x/data". Without a usable value in either, the
    // result is empty.
    const Row rows[] = {
        {"/x/data", "/home/u", "/x/data"},
        {"/x/data//", "/home/u", "/x/data"},
        {"/", "/home/u", "/"},
        {nullptr, "/home/u/", "/home/u/.local/share"},
        {"relative/dir", "/home/u", "/home/u/.local/share"},
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {"relative", "", ""},
    };
    // Copied into strings because setenv may invalidate what getenv returned; the optional keeps
    // an unset variable apart from an empty one.
    std::optional<std::string> xdg, home;
    if (const char* v = std::getenv("XDG_DATA_HOME"))
        xdg = v;
    if (const char* v = std::getenv("HOME"))
        home = v;
    for (const Row& r : rows) {
        r.xdg ? ::setenv("XDG_DATA_HOME", r.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
        r.home ? ::setenv("HOME", r.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(core::librarycopy::dataFolder(), r.expected) << (r.xdg ? r.xdg : "(unset)");
    }
    // Put back for the tests that follow in this process; a variable that was unset becomes unset
    // again, not empty.
    xdg ? ::setenv("XDG_DATA_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
