/*
 * Pairs protocol windows with sway windows by app_id and title and returns them in one stacking
 * order. Sway's windows are walked first, so the matches come out front to back; unmatched
 * toplevels are appended behind them, and the whole list is then turned round. A sway window
 * without a matching toplevel adds nothing.
 */
#include "capture/wayland/wlroots/window_placement.h"

#include <algorithm>

namespace zentu::wayland {

std::vector<PlacedWindow> placeWindows(const std::vector<ListedToplevel>& toplevels,
                                       const std::optional<std::vector<SwayWindow>>& sway) {
    std::vector<PlacedWindow> placed;
    std::vector<bool> taken(toplevels.size(), false);
    if (sway) {
        for (const SwayWindow& window : *sway) {
            for (std::size_t i = 0; i < toplevels.size(); ++i) {
                const ListedToplevel& toplevel = toplevels[i];
                if (taken[i] || toplevel.appId != window.appId || toplevel.title != window.title) {
                    continue;
                }
                // Each toplevel is used once, so two windows with equal names pair with two
                // different toplevels, in listed order.
                taken[i] = true;
                placed.push_back(
                    PlacedWindow{toplevel.id, toplevel.appId, toplevel.title, boundsOf(window),
                                 window.visible && !toplevel.minimized,
                                 window.conId > 0 ? std::to_string(window.conId) : ""});
                break;
            }
        }
    }
    for (std::size_t i = 0; i < toplevels.size(); ++i) {
        const ListedToplevel& toplevel = toplevels[i];
        if (taken[i]) {
            continue;
        }
        placed.push_back(PlacedWindow{toplevel.id, toplevel.appId, toplevel.title,
                                      toplevel.outputBounds.value_or(Rect{}),
                                      toplevel.outputBounds && !toplevel.minimized, ""});
    }
    // Built front to back, as sway lists them; the capture layer keeps its windows back to front.
    std::reverse(placed.begin(), placed.end());
    // With sway listing A, B and toplevels B, C, A, the list was built as A, B, C and leaves as C,
    // B, A.
    return placed;
}

} // namespace zentu::wayland
