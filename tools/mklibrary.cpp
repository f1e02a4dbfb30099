// mklibrary SOURCE_DIR OUTPUT_DIR
// Writes every file below SOURCE_DIR again below OUTPUT_DIR as Windows-1251 with CR LF line
// breaks. A character the code page cannot hold fails the run, naming the file and line, so
// the shipped library never carries a numeric reference where a letter was meant.
#include "core/Cp1251.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace fsys = std::filesystem;

namespace {

bool convert(const fsys::path& from, const fsys::path& to) {
    std::ifstream in(from, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        std::cerr << from.string() << ":1: byte-order mark\n";
        return false;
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
                return false;
            }
            out += static_cast<char>(b);
        }
        if (last)
            break;
        out += "\r\n";
        start = end + 1;
        ++line;
    }
    fsys::create_directories(to.parent_path());
    std::ofstream o(to, std::ios::binary | std::ios::trunc);
    o.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(o.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mklibrary SOURCE_DIR OUTPUT_DIR\n";
        return 2;
    }
    fsys::path source = argv[1];
    fsys::path output = argv[2];
    bool ok = true;
    std::error_code ec;
    fsys::remove_all(output, ec);
    for (const auto& entry : fsys::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        ok = convert(entry.path(), output / fsys::relative(entry.path(), source)) && ok;
    }
    return ok ? 0 : 1;
}
