#pragma once

#include <string_view>

// An entry of the reference library shown from elsewhere (a lookup from the document, a
// search of the library) exactly as a pick in its own list shows it: the entry selected in
// its list, its description read into the pane, its window brought up.
namespace reference {

enum class Kind { Tag, Css, DhtmlProperty, DhtmlFilter, DhtmlEvent };

// name is the entry's Windows-1251 text; the first entry that equals it is taken, else the
// first that equals it without regard to letter case. False, with nothing changed, where the
// list has no such entry (a DHTML category's list is read afresh first, as its button does).
// A description that cannot be read is reported as a pick reports it.
bool showEntry(Kind kind, std::string_view name);

} // namespace reference
