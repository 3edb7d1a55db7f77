/*
 * Narrows one listing of client windows down to those a stream must leave out, then tells whether
 * that set can touch a given area and which XIDs it holds. The functions keep no state, so a new
 * listing needs a new selection.
 */
#include "capture/x11/stream/excluded_windows.h"

#include "capture/x11/exclusion_plan.h"

#include <algorithm>

namespace zentu::x11 {

std::vector<ExcludedWindow> selectExcludedWindows(const std::vector<ClientWindow>& windows,
                                                  const std::vector<Application>& excluded) {
    std::vector<ExcludedWindow> selected;
    for (const ClientWindow& window : windows) {
        // A window without an application has no identifier to compare, and the lambda below
        // dereferences it unchecked.
        if (!window.viewable || !window.application) {
            continue;
        }
        const bool matches =
            std::any_of(excluded.begin(), excluded.end(), [&](const Application& app) {
                return app.bundleIdentifier == window.application->bundleIdentifier;
            });
        if (matches) {
            selected.push_back({window.client, window.bounds});
        }
    }
    return selected;
}

bool anyOverlaps(const std::vector<ExcludedWindow>& windows, const Rect& area) {
    return std::any_of(windows.begin(), windows.end(), [&](const ExcludedWindow& window) {
        // Growing the bounds first catches a window that lies just outside the area but may cast
        // its shadow into it.
        return intersect(grown(window.bounds, compositorShadowBand), area).has_value();
    });
}

std::vector<xcb_window_t> clientsOf(const std::vector<ExcludedWindow>& windows) {
    std::vector<xcb_window_t> clients;
    for (const ExcludedWindow& window : windows) {
        clients.push_back(window.client);
    }
    return clients;
}

} // namespace zentu::x11
