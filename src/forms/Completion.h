#pragma once

namespace vcl {
class TMemo;
}

// Names of the library offered as they are typed into the editor pane: after "<" the tags of
// the tag list (as loaded, so tags the user added count), in a style attribute or a style
// element the CSS list's properties, among a tag's attributes from "on" the events of the
// DHTML events list (read when an offer of events begins). Beside the current name stands
// the first line of its description. The pane's context menu switches the offers off and on
// ("Подсказки при вводе"); they are on at every start.
namespace completion {

void attach(vcl::TMemo* pane);

} // namespace completion
