#include "Manifest.h"

#include <charconv>
#include <vector>

namespace core::manifest {

namespace {

// Shaped like a line of the earlier format, so that an earlier launcher, after a downgrade,
// takes it for a file that is gone and goes on.
constexpr std::string_view kFormatLine =
    "0000000000000000000000000000000000000000000000000000000000000000 0 .tegoplet-manifest-2\n";

// The length of the whole UTF-8 character at the start of s, 0 where there is none.
std::size_t characterLength(std::string_view s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = byte(0);
    std::size_t n;
    char32_t c;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (byte(i) & 0x3F);
    }
    bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    bool control = c >= 0x80 && c <= 0x9F;
    if (overlong || surrogate || control || c > 0x10FFFF)
        return 0;
    return n;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isHash(std::string_view s) {
    if (s.size() != 64)
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

std::string escape(std::string_view path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        unsigned char b = static_cast<unsigned char>(path[0]);
        std::size_t n = characterLength(path);
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '\t') {
            out += "\\t";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else if (n == 0 || b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kDigits[b >> 4];
            out += kDigits[b & 0xF];
            n = 1;
        } else {
            out.append(path.substr(0, n));
        }
        path.remove_prefix(n);
    }
    return out;
}

std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt; // escape() never leaves one as it is
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
            int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
            if (lo < 0)
                return std::nullopt;
            out += static_cast<char>(hi << 4 | lo);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

bool isSafePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = path.find('/', start);
        std::string_view name =
            path.substr(start, end == std::string_view::npos ? path.npos : end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string write(const Manifest& manifest) {
    std::string out(kFormatLine);
    for (const auto& [path, entry] : manifest) {
        out += entry.hash;
        out += ' ';
        out += std::to_string(entry.size);
        out += ' ';
        out += escape(path);
        out += '\n';
    }
    return out;
}

Manifest read(std::string_view bytes) {
    Manifest out;
    std::vector<std::string> twice;
    bool escaped = bytes.substr(0, kFormatLine.size()) == kFormatLine;
    if (escaped)
        bytes.remove_prefix(kFormatLine.size());
    while (!bytes.empty()) {
        std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos)
            break; // cut short: what follows the last line feed may be part of a path
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        if (line.size() < 68 || !isHash(line.substr(0, 64)) || line[64] != ' ')
            continue;
        std::string_view rest = line.substr(65);
        std::size_t space = rest.find(' ');
        if (space == 0 || space == std::string_view::npos || space > 20)
            continue;
        std::uint64_t size = 0;
        auto [stop, error] = std::from_chars(rest.data(), rest.data() + space, size);
        if (error != std::errc() || stop != rest.data() + space)
            continue;
        std::optional<std::string> path;
        if (escaped)
            path = unescape(rest.substr(space + 1));
        else
            path = std::string(rest.substr(space + 1));
        if (!path || !isSafePath(*path))
            continue;
        auto [at, added] = out.try_emplace(*path, Entry{std::string(line.substr(0, 64)), size});
        if (!added)
            twice.push_back(std::move(*path));
    }
    // Which of two lines tells the truth is unknown, so neither does.
    for (const std::string& path : twice)
        out.erase(path);
    return out;
}

} // namespace core::manifest
