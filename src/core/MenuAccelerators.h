#pragma once

#include <string>
#include <vector>

namespace core {

// The accelerator a menu gives its items by itself: for each caption in menu order, the first
// Latin letter or digit that no earlier item of the same menu has taken (letters compared in
// upper case). The result holds, for each caption, the index of that character in the caption
// (UTF-16 units, as a widget's text counts them), or -1 when the item gets none.
std::vector<int> menuAcceleratorPositions(const std::vector<std::u16string>& captions);

} // namespace core
