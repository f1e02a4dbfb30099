#pragma once

namespace vcl {

class TListBox;

// Installs, once, the accessible interfaces of the toolkit's own controls: windows report
// the window role, panels and toolbars theirs, and a list box exposes its entries.
void installAccessibility();

// Tells an assistive client about a list box's focus and selection; costs nothing while no
// client is listening.
void announceListChanges(TListBox* list);

} // namespace vcl
