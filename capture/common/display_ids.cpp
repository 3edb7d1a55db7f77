#include "capture/common/display_ids.h"

#include <unordered_set>

namespace zentu {

void makeDisplayIdsUnique(std::vector<Display>& displays) {
    std::unordered_set<std::uint32_t> taken;
    for (Display& display : displays) {
        while (display.id == 0 || taken.contains(display.id)) {
            ++display.id; // wraps past 0xFFFFFFFF to 0, which the loop then skips
        }
        taken.insert(display.id);
    }
}

} // namespace zentu
