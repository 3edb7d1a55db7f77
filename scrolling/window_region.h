#pragma once

// What a scrolling capture of one window by its id works on: the stream of the window's own
// pixels (its content, the frame left out) and where that content shows on the root, so the wheel
// can turn at a visible part of it.

#include "capture/common/rect.h"
#include "capture/platform.h"

#include <cstdint>
#include <string>

namespace zentu {

// The stream of a window's own pixels and the window's place on screen.
struct WindowRegion {
    Display display;
    StreamSettings settings;
    // The window's content on the root (frame left out).
    Rect area;
    // The window as the content snapshot names it, to watch and to place the wheel on.
    std::uint32_t window = 0;
};

// Where the window's content lies inside its frame bounds, for content of `content` (layout
// pixels): as window managers frame windows, equal borders at the sides and bottom and the rest
// of the height on top.
Rect contentAreaIn(const Rect& frame, std::int64_t contentWidth, std::int64_t contentHeight);

// The region of the window the window list names `id`, or why there is none: the platform's own
// reason when it gives no window's pixels (as for a window capture), or that the window shows
// nowhere the wheel could reach it.
Result<WindowRegion> windowRegion(Platform& platform, const ShareableContent& content,
                                  const std::string& id);

} // namespace zentu
