#pragma once

#include <core/Encoding.h>

#include <string>
#include <string_view>

// "Просмотр в браузере": the editor pane's text, as it stands and unsaved, shown in the user's
// browser from a temporary copy that loads the images and style sheets beside the document.
namespace preview {

// The page as the copy holds it, and the encoding it declares to the browser.
struct Page {
    std::string bytes;
    std::string charset;
};
// The text's bytes as saving the document would write them where its encoding is one a
// <meta charset> can declare in place; a UTF-16 document goes as UTF-8, which shows the same.
Page encode(std::string_view utf8Text, core::encoding::Encoding encoding);

// The folder the document's relative links are read from: the one the user last opened or
// saved a file in (a confirmed file dialog moves the current directory there), else the one
// last opened in the folder list.
std::string documentFolder();

// Writes the copy and hands it to the desktop.
void showInBrowser();

// Puts the command on the editor pane (F5 and its context menu); the copy goes with the
// editor window. Once the editor window exists.
void wire();

} // namespace preview
