// mklibrary SOURCE_DIR OUTPUT_DIR
// Writes every file below SOURCE_DIR again below OUTPUT_DIR as Windows-1251 with CR LF line
// breaks. A character the code page cannot hold fails the run, naming the file and line, so
// the shipped library never carries a numeric reference where a letter was meant.
//
// The build runs it every time, so that OUTPUT_DIR always is what the sources make, whatever
// happened to it in between (deleted, a tag added by hand): a file that differs is written
// again, one without a source goes, and a file that is right is left alone.
#include "core/Cp1251.h"
#include "core/Utf8.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace fsys = std::filesystem;

namespace {

std::optional<std::string> readBytes(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// The library file that a source makes, or nothing when the source cannot be written.
std::optional<std::string> converted(const fsys::path& from) {
    const std::optional<std::string> read = readBytes(from);
    if (!read) {
        std::cerr << from.string() << ": cannot be read\n";
        return std::nullopt;
    }
    const std::string& text = *read;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        std::cerr << from.string() << ":1: byte-order mark\n";
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t line = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        bool last = end == std::string::npos;
        std::string_view row(text.data() + start, (last ? text.size() : end) - start);
        if (!row.empty() && row.back() == '\r')
            row.remove_suffix(1);
        for (char32_t c : core::utf8::decode(row)) {
            int b = core::cp1251::fromUnicode(c);
            if (b < 0 || b == 0 || b == '\r') {
                std::cerr << from.string() << ":" << line << ": U+" << std::hex
                          << static_cast<unsigned long>(c) << std::dec
                          << " cannot be written in Windows-1251\n";
                return std::nullopt;
            }
            out += static_cast<char>(b);
        }
        if (last)
            break;
        out += "\r\n";
        start = end + 1;
        ++line;
    }
    return out;
}

bool isFolder(const fsys::path& p) { return fsys::is_directory(fsys::symlink_status(p)); }

// Writes a library file at OUTPUT/relative. Whatever stands in its way below OUTPUT (a file
// where a folder goes, a folder where the file goes) is no source's, and goes.
bool write(const fsys::path& output, const fsys::path& relative, const std::string& bytes) {
    std::error_code ec;
    fsys::path folder = output;
    for (const fsys::path& part : relative.parent_path()) {
        folder /= part;
        if (fsys::exists(fsys::symlink_status(folder)) && !isFolder(folder))
            fsys::remove(folder, ec);
    }
    fsys::create_directories(folder, ec);
    // A new file rather than one rewritten in place, which a read-only mode or a hard link
    // to a file elsewhere would get in the way of.
    const fsys::path to = output / relative;
    fsys::remove_all(to, ec);
    std::ofstream o(to, std::ios::binary | std::ios::trunc);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!o.flush()) {
        std::cerr << to.string() << ": cannot be written\n";
        return false;
    }
    return true;
}

// Removes what no source makes below OUTPUT, and the folders that leaves empty.
void removeExtra(const fsys::path& output, const std::set<fsys::path>& made) {
    std::error_code ec;
    std::vector<fsys::path> files, folders;
    for (auto it = fsys::recursive_directory_iterator(output, ec);
         it != fsys::recursive_directory_iterator(); it.increment(ec)) {
        if (isFolder(it->path()))
            folders.push_back(it->path());
        else if (!made.count(fsys::relative(it->path(), output)))
            files.push_back(it->path());
    }
    for (const fsys::path& f : files)
        fsys::remove(f, ec);
    // Deepest first, so that a folder holding only emptied folders goes too.
    for (auto f = folders.rbegin(); f != folders.rend(); ++f)
        if (fsys::is_empty(*f, ec))
            fsys::remove(*f, ec);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mklibrary SOURCE_DIR OUTPUT_DIR\n";
        return 2;
    }
    const fsys::path source = argv[1];
    const fsys::path output = argv[2];
    bool ok = true;
    std::set<fsys::path> made;
    for (const auto& entry : fsys::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        const fsys::path relative = fsys::relative(entry.path(), source);
        const fsys::path to = output / relative;
        made.insert(relative);
        const std::optional<std::string> bytes = converted(entry.path());
        if (!bytes) {
            // No stale file stands in for one that cannot be made.
            std::error_code ec;
            fsys::remove(to, ec);
            ok = false;
        } else if (!(fsys::is_regular_file(fsys::symlink_status(to)) && readBytes(to) == bytes)) {
            ok = write(output, relative, *bytes) && ok;
        }
    }
    removeExtra(output, made);
    return ok ? 0 : 1;
}
