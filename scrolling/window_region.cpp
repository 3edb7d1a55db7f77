#include "scrolling/window_region.h"

#include <algorithm>
#include <cmath>

namespace zentu {
namespace {

Error notOnScreen(const std::string& id) {
    return Error::own("the window " + id +
                      " shows on no display, so the wheel cannot reach it; bring it to the "
                      "current desktop first");
}

// The window list's entry for the id, with its frame bounds.
std::optional<WindowListEntry> listedWindow(Platform& platform, const std::string& id) {
    for (WindowListEntry& entry : platform.onScreenWindowList()) {
        if (entry.id == id && entry.bounds && entry.bounds->x && entry.bounds->y &&
            entry.bounds->width && entry.bounds->height) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

Rect boundsOfEntry(const WindowListEntry& entry) {
    const WindowListEntry::Bounds& bounds = *entry.bounds;
    return Rect{static_cast<std::int64_t>(std::lround(*bounds.x)),
                static_cast<std::int64_t>(std::lround(*bounds.y)),
                static_cast<std::int64_t>(std::lround(*bounds.width)),
                static_cast<std::int64_t>(std::lround(*bounds.height))};
}

// The snapshot's window for the list entry: the same X id where the list id is one, else the
// on-screen window with the same bounds and title.
const Window* snapshotWindow(const ShareableContent& content, const WindowListEntry& entry) {
    const Rect bounds = boundsOfEntry(entry);
    const Window* alike = nullptr;
    for (const Window& window : content.windows) {
        if (!window.onScreen) {
            continue;
        }
        if (std::to_string(window.id) == entry.id) {
            return &window;
        }
        if (boundsOf(window) == bounds && window.title == entry.title.value_or("")) {
            alike = &window;
        }
    }
    return alike;
}

const Display* displayHolding(const ShareableContent& content, const Rect& area) {
    const double centreX = static_cast<double>(area.x) + static_cast<double>(area.width) / 2.0;
    const double centreY = static_cast<double>(area.y) + static_cast<double>(area.height) / 2.0;
    for (const Display& display : content.displays) {
        if (boundsOf(display).contains(centreX, centreY)) {
            return &display;
        }
    }
    return nullptr;
}

} // namespace

Rect contentAreaIn(const Rect& frame, std::int64_t contentWidth, std::int64_t contentHeight) {
    const std::int64_t side = std::max<std::int64_t>(0, (frame.width - contentWidth) / 2);
    const std::int64_t top = std::max<std::int64_t>(0, frame.height - contentHeight - side);
    return Rect{frame.x + side, frame.y + top, std::min(contentWidth, frame.width),
                std::min(contentHeight, frame.height)};
}

Result<WindowRegion> windowRegion(Platform& platform, const ShareableContent& content,
                                  const std::string& id) {
    // One still first: where the platform gives no window's pixels it says why, in the same words
    // as a window capture, and the stream's size is the content's own.
    Result<ImageRef> still = platform.windowImage(id, false);
    if (!still) {
        return still.error();
    }
    const std::optional<WindowListEntry> entry = listedWindow(platform, id);
    const Window* window = entry ? snapshotWindow(content, *entry) : nullptr;
    const Display* display = window ? displayHolding(content, boundsOf(*window)) : nullptr;
    if (!display) {
        return notOnScreen(id);
    }
    // The window's pixels are the display's; the area the wheel turns in is in layout pixels.
    const double scale = display->scale > 0 ? display->scale : 1.0;
    const auto layoutWidth = static_cast<std::int64_t>(std::lround((*still)->width() / scale));
    const auto layoutHeight = static_cast<std::int64_t>(std::lround((*still)->height() / scale));
    WindowRegion region;
    region.display = *display;
    region.area = contentAreaIn(boundsOf(*window), layoutWidth, layoutHeight);
    region.window = window->id;
    StreamSettings& settings = region.settings;
    settings.display = *display;
    settings.sourceX = static_cast<double>(region.area.x - display->x);
    settings.sourceY = static_cast<double>(region.area.y - display->y);
    settings.sourceWidth = static_cast<double>(layoutWidth);
    settings.sourceHeight = static_cast<double>(layoutHeight);
    settings.width = (*still)->width();
    settings.height = (*still)->height();
    settings.windowId = id;
    settings.windowContentOnly = true;
    return region;
}

} // namespace zentu
