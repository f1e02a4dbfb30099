#pragma once

// The panes that show the library's descriptions and the help text, built as the program
// builds them (offscreen, never shown to anyone), so that a line is measured exactly as its
// pane draws it: the pane's own font and layout, against the width it leaves for text.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {
class TMemo;
}

namespace fit {

enum class Pane { Tag, Css, Dhtml, Help };

// "tag pane", "CSS pane", ...: for messages.
const char* paneName(Pane pane);

// The pane that shows a library file, by its folder (Data, Data-CSS, Dhtml) or its name
// (help.txt), in the UTF-8 sources and the built library alike; none for the files that are
// shown as lists or wrapped.
std::optional<Pane> paneOf(const std::filesystem::path& file);

// The families the program's window font stands for on Linux, one of which the set-up
// installs; measuring with any other font would measure the wrong thing.
bool isWindowFont(const std::string& family);

// Needs a QApplication.
class Panes {
public:
    Panes();
    ~Panes();
    Panes(const Panes&) = delete;
    Panes& operator=(const Panes&) = delete;

    // The pixels a line may take without scrolling sideways: the pane less its frame, its
    // vertical scroll bar and the text's left and right margins.
    int limit(Pane pane) const;
    // The width of every line of a UTF-8 text (LF or CR LF breaks), laid out in the pane.
    std::vector<int> widths(Pane pane, std::string_view utf8);
    // The width of one line, measured by the pane's own text measure.
    int width(Pane pane, std::string_view utf8Line) const;
    // The family the pane's font resolved to.
    std::string fontFamily(Pane pane) const;

    vcl::TMemo* memo(Pane pane) const;

private:
    struct Windows;
    std::unique_ptr<Windows> windows_;
};

// A file's text as its pane would get it, in UTF-8: UTF-8 sources are taken as they are,
// anything else (the built library) is decoded from Windows-1251.
std::string shownText(const std::string& bytes);

} // namespace fit
