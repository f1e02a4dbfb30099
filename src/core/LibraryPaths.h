#pragma once

#include <string>
#include <string_view>

// The names of the reference library and the paths the windows build on the base directory.
// A path is UTF-8 text, spelled exactly as the window builds it ("\" from the reading windows,
// "/" from the add-tag window); it is what is opened and what a failure message shows.
// Entry texts and tag names are Windows-1251 bytes and go in unchanged, decoded character
// for character.
namespace core::lib {

inline constexpr std::string_view kTagList = "Теги.txt";
inline constexpr std::string_view kTagSyntax = "Тег.txt";
inline constexpr std::string_view kBaseCode = "h.txt";
inline constexpr std::string_view kHelp = "help.txt";
inline constexpr std::string_view kCssList = "CSS.txt";
inline constexpr std::string_view kProperties = "Sv.txt";
inline constexpr std::string_view kFilters = "Filter.txt";
inline constexpr std::string_view kEvents = "Event.txt";
inline constexpr std::string_view kTagDescriptions = "Data";
inline constexpr std::string_view kTagDescriptionsForWriting = "data";
inline constexpr std::string_view kCssDescriptions = "Data-CSS";
inline constexpr std::string_view kDhtmlDescriptions = "Dhtml";
inline constexpr std::string_view kDescriptionSuffix = ".txt";

// base + "\" + name, as the reading windows join a file of the layout to the base directory.
std::string readPath(std::string_view base, std::string_view name);
// base + "\" + folder + "\" + entry + ".txt"
std::string descriptionPath(std::string_view base, std::string_view folder,
                            std::string_view entryCp1251);

std::string tagListPath(std::string_view base);
std::string tagDescriptionPath(std::string_view base, std::string_view entryCp1251);
std::string baseCodePath(std::string_view base);
std::string helpPath(std::string_view base);
std::string tagSyntaxPath(std::string_view base);
std::string cssListPath(std::string_view base);
std::string cssDescriptionPath(std::string_view base, std::string_view entryCp1251);
std::string propertiesPath(std::string_view base);
std::string filtersPath(std::string_view base);
std::string eventsPath(std::string_view base);
std::string dhtmlDescriptionPath(std::string_view base, std::string_view entryCp1251);

// The add-tag window's spelling: "/" throughout and the folder in lower case.
std::string tagListAppendPath(std::string_view base);
std::string tagSyntaxAppendPath(std::string_view base);
std::string tagDescriptionWritePath(std::string_view base, std::string_view tagNameCp1251);

// Whether the description file of an entry lies inside its description folder: false when
// the entry starts at a root ("\", "/", a drive "X:") or a folder part of it is "..". A
// last part ".." is the file "...txt" and stays inside.
bool staysInsideFolder(std::string_view entryCp1251);

} // namespace core::lib
