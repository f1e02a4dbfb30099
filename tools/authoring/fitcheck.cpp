// fitcheck [--wrap] FILE|FOLDER...
// Measures every line of the descriptions and the help text against the pane that shows it,
// with that pane's own font and layout, and prints each line that would need sideways
// scrolling as FILE:LINE: WIDTH/LIMIT: TEXT; exits 1 if there is any. Folders are searched
// for the files a pane shows (Data, Data-CSS, Dhtml, help.txt); UTF-8 sources and the
// Windows-1251 library the build writes are both understood.
//
// --wrap first rewraps the prose of each file that has a line too wide (UTF-8 sources only)
// to its pane, in place, and then lists the lines that still do not fit: code, which only its
// author can break where it stays valid, and words too long for the pane.
#include "PaneFit.h"
#include "Rewrap.h"

#include <QApplication>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace fsys = std::filesystem;

namespace {

std::string readBytes(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeBytes(const fsys::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    bool wrap = false;
    std::vector<fsys::path> named;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wrap") == 0)
            wrap = true;
        else
            named.emplace_back(argv[i]);
    }
    if (named.empty()) {
        std::cerr << "usage: fitcheck [--wrap] FILE|FOLDER...\n";
        return 2;
    }

    std::vector<fsys::path> files;
    for (const fsys::path& p : named) {
        if (fsys::is_directory(p)) {
            std::set<fsys::path> found;
            for (const auto& e : fsys::recursive_directory_iterator(p))
                if (e.is_regular_file() && fit::paneOf(e.path()))
                    found.insert(e.path());
            files.insert(files.end(), found.begin(), found.end());
        } else if (!fsys::is_regular_file(p)) {
            std::cerr << p.string() << ": no such file\n";
            return 2;
        } else if (!fit::paneOf(p)) {
            std::cerr << p.string() << ": not shown in a pane that scrolls sideways; skipped\n";
        } else {
            files.push_back(p);
        }
    }

    // Measured offscreen, whatever display the author has: the panes' sizes and fonts are
    // the program's own, not the desktop's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    char name[] = "fitcheck";
    char* qtArgv[] = {name, nullptr};
    // Qt's notes about the session (no runtime folder and the like) are no concern here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << msg.toStdString() << "\n";
    });
    QApplication app(qtArgc, qtArgv);
    fit::Panes panes;
    const std::string family = panes.fontFamily(fit::Pane::Css);
    if (!fit::isWindowFont(family)) {
        std::cerr << "fitcheck: the panes' font resolved to \"" << family
                  << "\", not Liberation Sans: install fonts-liberation2 (see README.md)\n";
        return 2;
    }

    std::size_t wide = 0, wideFiles = 0, rewrapped = 0;
    for (const fsys::path& file : files) {
        const fit::Pane pane = *fit::paneOf(file);
        const int limit = panes.limit(pane);
        const std::string bytes = readBytes(file);
        std::string text = fit::shownText(bytes);
        std::vector<rewrap::Line> kinds;
        const auto tooWide = [&](const std::string& t) {
            for (int w : panes.widths(pane, t))
                if (w > limit)
                    return true;
            return false;
        };
        // A file that fits is left as its author wrapped it.
        if (wrap && tooWide(text)) {
            if (text != bytes) {
                std::cerr << file.string() << ": not UTF-8; --wrap works on the sources\n";
                return 2;
            }
            kinds = rewrap::rewrap(text, limit,
                                   [&](std::string_view line) { return panes.width(pane, line); });
            std::string result = rewrap::joined(kinds);
            if (result != text) {
                if (!writeBytes(file, result)) {
                    std::cerr << file.string() << ": cannot be written\n";
                    return 2;
                }
                ++rewrapped;
                text = std::move(result);
            }
        }
        const std::vector<int> widths = panes.widths(pane, text);
        const std::vector<std::string> lines = linesOf(text);
        bool any = false;
        for (std::size_t i = 0; i < widths.size() && i < lines.size(); ++i) {
            if (widths[i] <= limit)
                continue;
            any = true;
            ++wide;
            std::cout << file.string() << ":" << i + 1 << ": " << widths[i] << "/" << limit;
            if (i < kinds.size()) {
                const rewrap::Kind k = kinds[i].kind;
                std::cout << " ("
                          << (k == rewrap::Kind::Code      ? "code: wrap by hand"
                              : k == rewrap::Kind::Heading ? "a heading: shorten it"
                                                           : "no place to break it")
                          << ")";
            }
            std::cout << ": " << lines[i] << "\n";
        }
        wideFiles += any;
    }
    if (wrap)
        std::cerr << "fitcheck: " << rewrapped << " of " << files.size() << " files rewrapped\n";
    if (wide)
        std::cerr << "fitcheck: " << wide << " lines in " << wideFiles << " of " << files.size()
                  << " files are wider than their pane\n";
    else
        std::cerr << "fitcheck: every line of " << files.size() << " files fits its pane\n";
    return wide ? 1 : 0;
}
