#pragma once

#include <vcl/Dialogs.h>
#include <vcl/Memo.h>

// The document's encoding as the user sees and changes it: a choice of one in the pane's
// context menu ("Кодировка"), the same choice at the caret on Ctrl+Shift+E, a note in the
// pane when it changes, and a note in the save dialog naming the encoding it will write.
// A change takes effect at the next save.
namespace documentEncoding {

inline constexpr const char* kMenu = "Кодировка";
inline constexpr const char* kKey = "Ctrl+Shift+E";

void attach(vcl::TMemo* document, vcl::TSaveDialog* dialog);

} // namespace documentEncoding
