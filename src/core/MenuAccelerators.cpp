#include "MenuAccelerators.h"

#include <bitset>

namespace core {

std::vector<int> menuAcceleratorPositions(const std::vector<std::u16string>& captions) {
    std::vector<int> positions;
    positions.reserve(captions.size());
    std::bitset<128> taken;
    for (const std::u16string& caption : captions) {
        int position = -1;
        for (std::size_t i = 0; i < caption.size(); ++i) {
            char16_t c = caption[i];
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
            const bool eligible = (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
            if (eligible && !taken[c]) {
                taken[c] = true;
                position = static_cast<int>(i);
                break;
            }
        }
        positions.push_back(position);
    }
    return positions;
}

} // namespace core
