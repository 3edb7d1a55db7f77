#pragma once

// What the capture layer knows about a screen: its displays, its windows and the applications
// they belong to. Plain values, the same on every platform.

#include "capture/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// One display: a RandR monitor of an X screen, or a Wayland output. Coordinates are root pixels
// of its screen (on Wayland the compositor's layout, in logical pixels).
struct Display {
    std::uint32_t id = 0;
    std::string name;
    int screen = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool primary = false;
    // Output pixels per layout pixel (2 on a Wayland output scaled by 2, 1 on X11).
    double scale = 1.0;
    // The scale the desktop draws its interface at: the same, except where the layout is in the
    // output's own pixels while the interface is scaled (GNOME's physical layout mode).
    double interfaceScale = 1.0;
    // The display's size in its own pixels (the mode of a Wayland output); 0 means the same as
    // width and height, as on X11.
    std::int32_t pixelWidth = 0;
    std::int32_t pixelHeight = 0;
};

// The display's width in its own pixels.
inline std::int32_t pixelWidthOf(const Display& display) {
    return display.pixelWidth > 0 ? display.pixelWidth : display.width;
}

// The display's height in its own pixels.
inline std::int32_t pixelHeightOf(const Display& display) {
    return display.pixelHeight > 0 ? display.pixelHeight : display.height;
}

// The application a window belongs to. On X11 the name is the WM_CLASS class and the bundle
// identifier is _GTK_APPLICATION_ID, else the WM_CLASS instance.
struct Application {
    std::string applicationName;
    std::string bundleIdentifier;
    bool operator==(const Application&) const = default;
};

// A top-level client window, as the capture needs it.
struct Window {
    std::uint32_t id = 0;
    int screen = 0;
    std::optional<Application> owningApplication;
    std::string title;
    // Bounds in root coordinates of its screen, frame included.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int layer = 0;
    bool onScreen = false;
};

// Every display, every window (back to front) and every application, as one snapshot.
struct ShareableContent {
    std::vector<Display> displays;
    std::vector<Window> windows;
    std::vector<Application> applications;
};

// The outcome of a content query: content, an error, both, or (only from the fake) neither.
struct ContentReply {
    std::optional<ShareableContent> content;
    std::optional<Error> error;

    // Why there is no content: the platform's error, else code 0 of our own domain (the query
    // gave neither content nor an error).
    Error failure() const { return error.value_or(Error{Error::ownDomain, 0, std::nullopt}); }
};

// True for a layer application windows live in, 0 (the ordinary layer) to 5: below them lies the
// desktop, above them docks, menus, notifications and tooltips. The window list lists these
// layers only, and the window under a point is looked for among them.
inline bool isApplicationLayer(std::int64_t layer) {
    return layer >= 0 && layer <= 5;
}

// The frontmost on-screen window of an application layer on `screen` whose bounds hold the
// point (root pixels), other than the host's own; null when there is none.
const Window* frontmostWindowAt(const ShareableContent& content, int screen, double x, double y);

// "no display found for id <id>": the one text of a display lookup that finds none.
std::string noDisplayText(std::uint32_t id);

// The display with identifier `id` exactly, or an error with noDisplayText.
Result<const Display*> displayWithId(const std::vector<Display>& displays, std::uint32_t id);

// The display with identifier `id`, else the first display; null when there is none.
inline const Display* displayOrFirst(const std::vector<Display>& displays, std::uint32_t id) {
    for (const Display& display : displays) {
        if (display.id == id) {
            return &display;
        }
    }
    return displays.empty() ? nullptr : &displays.front();
}

// One entry of the on-screen window list, front to back. Every field may be missing, as entries
// of a platform window list may be; the X11 layer fills all of them.
struct WindowListEntry {
    struct Bounds {
        std::optional<double> x, y, width, height;
    };
    std::optional<Bounds> bounds;
    std::optional<std::int64_t> layer;
    std::optional<std::string> ownerName;
    std::optional<std::string> title;
    // What a host passes back to capture this window: the X window id in decimal, or the id the
    // compositor keeps for the window as long as it lives; none where the platform tells none.
    std::optional<std::string> id;
};

} // namespace zentu
