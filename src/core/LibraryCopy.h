#pragma once

#include <string>
#include <vector>

// The user's own copy of the installed reference library, which the launcher makes and keeps
// up to date. The program takes its library from the folder it starts in and the add-tag
// window writes into it, so a desktop start cannot use the read-only installed one.
//
// The copy is DATA/tegoplet, with a manifest of what was installed into it (see Manifest.h).
// When the installed library has changed since (a newer package), the copy is brought up to
// date: files the user has not changed are replaced; a file the user changed is kept and the
// new version is put beside it as NAME.new; a list file the user appended to gets the new
// list with the user's own bytes after it; files the user removed stay removed; the user's
// own files, folders and links stay as they are, with their modes. The new copy is built
// beside the old one and renamed into place, so the program never finds half a library,
// whenever a start is killed; the next start settles what a killed one left.
namespace core::librarycopy {

struct Start {
    std::string folder;             // where the program is to start; empty where there is none
    std::vector<std::string> notes; // what the user is told, one sentence each
};

// Under a lock on data, so that one start at a time works there: settles what a killed start
// left (a copy set aside between the two renames is put back, an upgrade's last moves are
// made, its staging folders are removed), then copies installed into data/tegoplet where
// there is no copy, or brings the copy up to date. An upgrade that cannot be made leaves the
// copy as it was and says why; the copy is still the folder to start in. A file of the copy
// that can be neither linked nor copied into the new one is moved there as it is, and named.
Start prepare(const std::string& installed, const std::string& data);

// The folder that holds the copy: $XDG_DATA_HOME where it is an absolute path, else
// $HOME/.local/share; empty where neither is set.
std::string dataFolder();

} // namespace core::librarycopy
