#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders the program moves through and shows: the current directory, a folder's path
// from the root and its subfolders, and where the executable lies. Paths are UTF-8, with "/"
// as the system spells them.
namespace core::fs {

// The process's current directory as the system reports it. Where that folder has been
// deleted the system has no path for it; then it is the path the process was started in
// ($PWD when it names this folder), so that messages still name the folder.
std::string currentDirectory();

// Makes folder the current directory; false, with nothing changed, where it cannot be entered.
bool enterFolder(const std::string& folder);

// The folder a file of a dialog lies in: the path made absolute against the current
// directory and cleaned as text ("." and doubled separators dropped, ".." taking the name
// before it), the last name dropped. Empty for an empty path.
std::string folderOfFile(std::string_view path);

// One step of a folder's path from the root: "/" itself, then each folder on the way.
struct FolderStep {
    std::string name;
    std::string path;
};
std::vector<FolderStep> stepsFromRoot(std::string_view folder);

// folder + "/" + name, with a single separator after the root; name alone below an empty
// folder (a path relative to where a walk started).
std::string childPath(std::string_view folder, std::string_view name);
// What comes before a path's last "/": "/" for a name in the root, "." for a bare name.
std::string folderOf(std::string_view path);
// What follows a path's last "/"; the whole of a bare name.
std::string nameOf(std::string_view path);

// The names of folder's subfolders, links to folders included, in byte order; hidden ones
// (named with a leading ".") left out. None when the folder cannot be listed.
std::vector<std::string> subfolders(const std::string& folder);

// The running executable's full path as the system gives it; empty where it cannot tell.
std::string executablePath();

} // namespace core::fs
