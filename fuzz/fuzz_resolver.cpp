// Resolving library paths on a small tree made at start. A path is too long exactly when it
// holds more than 259 characters; a refused path holds a refused character; what is found
// exists, and every name of it equals the path's name but for letter case; a missing file
// lies in an existing folder under its last name as written.
#include "core/Cp1251.h"
#include "core/Folders.h"
#include "core/Resolver.h"
#include "core/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string& tree() {
    // Never destroyed, so the clean-up at exit can still name the folder.
    static const std::string* base = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "tegoplet-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        const fs::path b = pattern;
        for (const char* folder : {"Data/Sub", "DATA2", "data2", "Dhtml", "C:lib"})
            fs::create_directories(b / folder);
        for (const char* file :
             {"Теги.txt", "Тег.txt", "h.txt", "Data/TABLE.txt", "Data/таб.txt", "Data/.txt",
              "Data/Sub/ЁЖ.txt", "Data/a b .txt", "DATA2/x.txt", "data2/X.TXT", "C:lib/h.txt"})
            std::ofstream(b / file) << "x";
        fs::create_directory_symlink(b / "Data", b / "Link");
        std::atexit([] { std::filesystem::remove_all(tree()); });
        return new std::string(pattern);
    }();
    return *base;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string> split(std::string_view path, bool (*separates)(char)) {
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (separates(c)) {
            if (!name.empty())
                names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

std::u32string folded(std::string_view name) {
    std::u32string s = core::utf8::decode(name);
    for (char32_t& c : s)
        c = core::cp1251::toLower(c);
    return s;
}

bool refused(std::string_view name) {
    for (char32_t c : core::utf8::decode(name))
        if (c == 0 || core::fs::isRefusedInName(c))
            return true;
    return false;
}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 400)
        return 0;
    const std::string& base = tree();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string path = base + "\\" + std::string(input);
    const core::fs::Resolved r = core::fs::resolve(path);

    const bool tooLong = core::utf8::decode(path).size() > core::fs::kMaxPathLength;
    check((r.status == core::fs::Lookup::TooLong) == tooLong);
    if (tooLong)
        return 0;

    const std::vector<std::string> names = split(input, isSeparator);
    bool anyRefused = false;
    for (const std::string& name : names)
        anyRefused = anyRefused || refused(name);
    const bool endsInFolder = !input.empty() && isSeparator(input.back());
    if (!names.empty() && !endsInFolder && refused(names.back()))
        check(r.status == core::fs::Lookup::Refused);
    if (r.status == core::fs::Lookup::Refused)
        check(anyRefused);

    if (r.status != core::fs::Lookup::Found && r.status != core::fs::Lookup::MissingFile)
        return 0;
    check(r.native.compare(0, base.size(), base) == 0);
    const std::vector<std::string> got =
        split(std::string_view(r.native).substr(base.size()), [](char c) { return c == '/'; });
    check(got.size() == names.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        check(folded(got[i]) == folded(names[i]));
    struct stat st;
    if (r.status == core::fs::Lookup::Found) {
        check(::lstat(r.native.c_str(), &st) == 0);
    } else {
        check(!names.empty() && got.back() == names.back());
        check(::lstat(r.native.c_str(), &st) != 0);
        const std::string folder = core::fs::folderOf(r.native);
        check(::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    return 0;
}
