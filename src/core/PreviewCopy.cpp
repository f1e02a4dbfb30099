#include "PreviewCopy.h"

#include "Exceptions.h"
#include "Folders.h"
#include "Posix.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::preview {

namespace {

bool isAbsolute(const char* path) { return path && path[0] == '/'; }

// A folder of ours that no one else may enter or list, as a runtime folder must be.
bool isPrivateFolder(const char* path) {
    struct stat st;
    return isAbsolute(path) && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether page holds name, without regard to ASCII case, at i.
bool holdsAt(std::string_view page, std::size_t i, std::string_view name) {
    if (page.size() - i < name.size())
        return false;
    for (std::size_t k = 0; k < name.size(); ++k)
        if (lowerAscii(page[i + k]) != name[k])
            return false;
    return true;
}

// Past the ">" that ends the markup starting at i, quoted values skipped; npos when none does.
std::size_t pastTag(std::string_view page, std::size_t i) {
    char quote = 0;
    for (; i < page.size(); ++i) {
        const char c = page[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The name of the start tag at i ("<name"), folded; empty when there is none.
std::string tagName(std::string_view page, std::size_t i) {
    std::string name;
    for (std::size_t k = i + 1; k < page.size(); ++k) {
        const char c = lowerAscii(page[k]);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            break;
        name += c;
    }
    return name;
}

// Where the meta and base go, by the markup that leads the page.
std::size_t insertionPoint(std::string_view page) {
    std::size_t at = 0, i = 0;
    while (i < page.size()) {
        const std::size_t lt = page.find('<', i);
        if (lt == std::string_view::npos)
            break;
        // Text before the first tag is body content: nothing may come later than that.
        for (std::size_t k = i; k < lt; ++k)
            if (page[k] != ' ' && page[k] != '\t' && page[k] != '\r' && page[k] != '\n' &&
                page[k] != '\f')
                return at;
        if (holdsAt(page, lt, "<!--")) {
            const std::size_t end = page.find("-->", lt + 4);
            if (end == std::string_view::npos)
                return at;
            i = end + 3;
            continue;
        }
        const bool declaration = holdsAt(page, lt, "<!") || holdsAt(page, lt, "<?");
        const std::string name = declaration ? std::string() : tagName(page, lt);
        if (!declaration && name != "html" && name != "head")
            return at;
        const std::size_t end = pastTag(page, lt);
        if (end == std::string_view::npos)
            return at;
        // Only a doctype (or an XML declaration), the html tag and the head tag may come before.
        if (declaration && !holdsAt(page, lt, "<!doctype") && !holdsAt(page, lt, "<?"))
            return at;
        at = end;
        if (name == "head")
            return at;
        i = end;
    }
    return at;
}

std::string escapedAttribute(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    const char* tmp = std::getenv("TMPDIR");
    struct stat st;
    if (isAbsolute(tmp) && ::stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
        return tmp;
    return "/tmp";
}

std::string folderUrl(std::string_view folder) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    if (folder.empty() || folder.front() != '/')
        url += '/';
    for (char ch : folder) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            url += ch;
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (url.back() != '/')
        url += '/';
    return url;
}

std::string withBase(std::string_view page, std::string_view charset, std::string_view baseUrl) {
    const std::size_t at = insertionPoint(page);
    std::string head = "<meta charset=\"" + escapedAttribute(charset) + "\"><base href=\"" +
                       escapedAttribute(baseUrl) + "\">";
    std::string out;
    out.reserve(page.size() + head.size());
    out.append(page.substr(0, at)).append(head).append(page.substr(at));
    return out;
}

TemporaryCopy::~TemporaryCopy() {
    if (folder_.empty())
        return;
    for (const char* suffix : {"", ".new"})
        ::unlink((fs::childPath(folder_, std::string(kFileName) + suffix)).c_str());
    ::rmdir(folder_.c_str());
}

std::string TemporaryCopy::write(std::string_view page) {
    if (folder_.empty()) {
        std::string pattern = runtimeFolder() + "/tegoplet-preview-XXXXXX";
        const std::string shown = fs::childPath(pattern, kFileName);
        // Made with no rights for anyone else, under a name no one could have taken first.
        if (!::mkdtemp(pattern.data()))
            throw cannotCreate(shown);
        folder_ = pattern;
    }
    // The folder is the program's own and the copy is thrown away: no record, no backup,
    // only a new file renamed over the old one, so that a browser never reads half of one.
    const std::string file = fs::childPath(folder_, kFileName);
    const std::string next = file + ".new";
    Fd fd(::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        throw cannotCreate(file);
    for (std::size_t done = 0; done < page.size();) {
        const ssize_t n = ::write(fd.get(), page.data() + done, page.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fd.reset();
            ::unlink(next.c_str());
            throw streamWriteError();
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd.release()) != 0 || ::rename(next.c_str(), file.c_str()) != 0) {
        ::unlink(next.c_str());
        throw streamWriteError();
    }
    return file;
}

} // namespace core::preview
