#include "capture/x11/exclusion_plan.h"

namespace zentu::x11 {

std::vector<RepaintPiece> planExclusionRepaint(const std::vector<StackedWindow>& stack,
                                               const Rect& clip) {
    std::vector<RepaintPiece> pieces;
    for (std::size_t index = 0; index < stack.size(); ++index) {
        if (!stack[index].excluded) {
            continue;
        }
        const std::optional<Rect> inside = intersect(stack[index].bounds, clip);
        if (!inside) {
            continue;
        }
        // What windows stacked above cover is not this window's to repaint: an opaque kept window
        // there already shows in the grab, and a left-out one repaints it itself.
        std::vector<Rect> visible{*inside};
        for (std::size_t above = index + 1; above < stack.size() && !visible.empty(); ++above) {
            if (stack[above].opaque || stack[above].excluded) {
                visible = subtract(visible, stack[above].bounds);
            }
        }
        for (const Rect& area : visible) {
            RepaintPiece piece{area, {}};
            for (std::size_t layer = 0; layer < stack.size(); ++layer) {
                if (layer != index && !stack[layer].excluded &&
                    intersect(stack[layer].bounds, area)) {
                    piece.layers.push_back(layer);
                }
            }
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

} // namespace zentu::x11
