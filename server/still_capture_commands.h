#pragma once

#include "capture/display_screenshot.h"
#include "server/server_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// windowcapture ID [width] [height] [content]: the window the window list names ID.
struct WindowCaptureRequest {
    std::string id;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    // The fourth word is exactly "content": the window without its frame.
    bool contentOnly = false;
};

// The request, or none when the id is missing.
std::optional<WindowCaptureRequest> parseWindowCapture(const std::vector<std::string>& tokens);

// regioncapture x y w h [width] [height]: a rectangle in root pixels, as the window list gives.
struct RegionCaptureRequest {
    Rect region;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    // The word "native" after the rectangle: absent sizes are the display's own pixels.
    DefaultSize pixels = DefaultSize::layout;
};

// The request, or none when one of the four numbers is missing or no 32-bit integer, or the
// size is not positive.
std::optional<RegionCaptureRequest> parseRegionCapture(const std::vector<std::string>& tokens);

// Answers with the PNG of the window's own pixels, or an error with the reason ("windowcapture:
// bad args" without an id).
void handleWindowCapture(ServerContext& context, const std::vector<std::string>& tokens);

// Answers with the PNG of the region, or an error with the reason ("regioncapture: bad args").
void handleRegionCapture(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
