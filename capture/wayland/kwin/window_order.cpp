/*
 * Cuts KWin's order text into uuids and sorts a window list by each uuid's place in it, working on
 * the arguments alone.
 */
#include "capture/wayland/kwin/window_order.h"

#include <algorithm>

namespace zentu::kwin {

std::vector<std::string> splitStackingOrder(std::string_view uuids) {
    std::vector<std::string> order;
    while (!uuids.empty()) {
        const std::size_t end = uuids.find(';');
        const std::string_view uuid = uuids.substr(0, end);
        // Empty pieces are dropped, so "a;;b;" gives a and b.
        if (!uuid.empty()) {
            order.emplace_back(uuid);
        }
        if (end == std::string_view::npos) {
            break;
        }
        uuids.remove_prefix(end + 1);
    }
    return order;
}

std::vector<PlasmaWindow> stackedBackToFront(std::vector<PlasmaWindow> windows,
                                             const std::vector<std::string>& stackingOrder) {
    // A uuid that is not found ranks as stackingOrder.size(), behind the named ones. With the
    // order b, a, the windows a, c, b come out as b, a, c.
    const auto rank = [&](const PlasmaWindow& window) {
        const auto found = std::find(stackingOrder.begin(), stackingOrder.end(), window.uuid);
        return found - stackingOrder.begin();
    };
    // Stable, because unnamed windows share one rank and must keep their given order.
    std::stable_sort(
        windows.begin(), windows.end(),
        [&](const PlasmaWindow& a, const PlasmaWindow& b) { return rank(a) < rank(b); });
    return windows;
}

} // namespace zentu::kwin
