#include "capture/content.h"

#include "capture/common/rect.h"
#include "capture/own_window_rule.h"

namespace zentu {

const Window* frontmostWindowAt(const ShareableContent& content, int screen, double x, double y) {
    // Windows come back to front: the last one under the point is the one in front.
    for (auto window = content.windows.rbegin(); window != content.windows.rend(); ++window) {
        if (window->onScreen && window->screen == screen && isApplicationLayer(window->layer) &&
            !isOwnWindow(window->owningApplication) && boundsOf(*window).contains(x, y)) {
            return &*window;
        }
    }
    return nullptr;
}

std::string noDisplayText(std::uint32_t id) {
    return "no display found for id " + std::to_string(id);
}

Result<const Display*> displayWithId(const std::vector<Display>& displays, std::uint32_t id) {
    for (const Display& display : displays) {
        if (display.id == id) {
            return &display;
        }
    }
    return Error::own(noDisplayText(id));
}

} // namespace zentu
