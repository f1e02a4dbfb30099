#pragma once

namespace vcl {
class TMemo;
}

// F1 in the editor pane on a name of the page shows the library's description of it, as a
// pick in its own list shows it: a tag in the editor window's tag pane, a CSS property in the
// CSS window, a DHTML name in the DHTML window with its category's list. A name the library
// lacks is told in a note under the caret. Where the caret is on no name, F1 stays the help
// window's key.
namespace lookup {

void attach(vcl::TMemo* pane);

} // namespace lookup
