#pragma once

#include <string>
#include <string_view>

// The copy of a page that a browser is shown: the editor's text as it stands, unsaved, with
// a base naming the document's folder so that its relative images and style sheets load. It
// lives in a folder of the program's own that only the user may enter, in the runtime folder
// of the session, never beside the user's files, and goes when its owner does.
namespace core::preview {

// $XDG_RUNTIME_DIR where it is an absolute path to a folder of the user's that no one else
// may enter, as the desktop makes it; else $TMPDIR or /tmp, where the folder made in it is
// private all the same.
std::string runtimeFolder();

// The file: URL of a folder, ending in "/", every byte that a URL or the HTML around it could
// misread percent-encoded.
std::string folderUrl(std::string_view folder);

// The page with <meta charset> and <base href> put first into its head: after its <head>
// tag, else after its <html> tag, else after its doctype, else at its very start; so that
// they come before anything that needs them and a doctype stays first.
std::string withBase(std::string_view page, std::string_view charset, std::string_view baseUrl);

class TemporaryCopy {
public:
    static constexpr std::string_view kFileName = "preview.htm";

    TemporaryCopy() = default;
    TemporaryCopy(const TemporaryCopy&) = delete;
    TemporaryCopy& operator=(const TemporaryCopy&) = delete;
    // Removes the copy and its folder.
    ~TemporaryCopy();

    // Writes the page as the copy, whole or not at all (a browser still reading the last one
    // keeps it), into the private folder made at the first write; returns the copy's path.
    // EFCreateError "Cannot create file %s" with that path when the folder or the file cannot
    // be made; EWriteError "Stream write error" when writing falls short (a full disk).
    std::string write(std::string_view page);

    // Empty until the first write.
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

} // namespace core::preview
