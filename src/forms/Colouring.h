#pragma once

#include <vcl/Memo.h>

// The switch "Подсветка синтаксиса" in the document's context menu: on from the start for
// every document up to the size that colouring keeps fast and small; a larger document opens
// plain, the switch says so, and turning it on colours that document too.
void addColouringSwitch(vcl::TMemo* memo);
