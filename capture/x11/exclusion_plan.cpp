#include "capture/x11/exclusion_plan.h"

namespace zentu::x11 {

namespace {

// The kept windows that show in `area`, back to front.
std::vector<std::size_t> keptWindowsIn(const std::vector<StackedWindow>& stack, const Rect& area) {
    std::vector<std::size_t> layers;
    for (std::size_t layer = 0; layer < stack.size(); ++layer) {
        if (!stack[layer].excluded && intersect(stack[layer].bounds, area)) {
            layers.push_back(layer);
        }
    }
    return layers;
}

} // namespace

std::vector<RepaintPiece> planExclusionRepaint(const std::vector<StackedWindow>& stack,
                                               const Rect& clip, std::int64_t shadowBand) {
    std::vector<RepaintPiece> pieces;
    for (std::size_t index = 0; index < stack.size(); ++index) {
        if (!stack[index].excluded) {
            continue;
        }
        const std::optional<Rect> inside = intersect(grown(stack[index].bounds, shadowBand), clip);
        if (!inside) {
            continue;
        }
        // What windows stacked above cover is not this window's to repaint: an opaque kept window
        // there already shows in the grab, and a left-out one repaints it, band and all, itself.
        std::vector<Rect> visible{*inside};
        for (std::size_t above = index + 1; above < stack.size() && !visible.empty(); ++above) {
            if (stack[above].excluded) {
                visible = subtract(visible, grown(stack[above].bounds, shadowBand));
            } else if (stack[above].opaque) {
                visible = subtract(visible, stack[above].bounds);
            }
        }
        for (const Rect& area : visible) {
            pieces.push_back({area, keptWindowsIn(stack, area)});
        }
    }
    return pieces;
}

} // namespace zentu::x11
