#include "capture/common/stream_geometry.h"

#include "capture/image.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zentu {

namespace {

// Coordinates beyond this are clamped before rounding: far outside any X screen (which is at
// most 32767 pixels wide), yet small enough that no sum of two of them overflows.
constexpr double coordinateLimit = 1e12;

std::int64_t roundedCoordinate(double value) {
    return std::llround(std::clamp(value, -coordinateLimit, coordinateLimit));
}

std::string numberText(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

Status checkStreamSettings(const StreamSettings& settings) {
    if (Status size = checkOutputSize(settings.width, settings.height); !size) {
        return size;
    }
    const bool finite = std::isfinite(settings.sourceX) && std::isfinite(settings.sourceY) &&
                        std::isfinite(settings.sourceWidth) && std::isfinite(settings.sourceHeight);
    if (!finite || settings.sourceWidth <= 0 || settings.sourceHeight <= 0) {
        return Error::own("invalid source rectangle " + numberText(settings.sourceWidth) + "x" +
                          numberText(settings.sourceHeight) + " at " +
                          numberText(settings.sourceX) + "," + numberText(settings.sourceY));
    }
    return Done{};
}

StreamGeometry planStreamGeometry(const StreamSettings& settings, std::int64_t screenWidth,
                                  std::int64_t screenHeight) {
    const Display& display = settings.display;
    // Each edge goes to the nearest whole pixel, so a rectangle given in fractional pixels covers
    // the pixels it mostly covers; a sliver thinner than a pixel still takes one.
    const std::int64_t left = display.x + roundedCoordinate(settings.sourceX);
    const std::int64_t top = display.y + roundedCoordinate(settings.sourceY);
    const std::int64_t right =
        std::max(left + 1, display.x + roundedCoordinate(settings.sourceX + settings.sourceWidth));
    const std::int64_t bottom =
        std::max(top + 1, display.y + roundedCoordinate(settings.sourceY + settings.sourceHeight));

    StreamGeometry geometry;
    geometry.source = Rect{left, top, right - left, bottom - top};
    geometry.outputWidth = static_cast<int>(settings.width);
    geometry.outputHeight = static_cast<int>(settings.height);

    std::optional<Rect> grabbed =
        intersect(geometry.source, Rect{display.x, display.y, display.width, display.height});
    if (grabbed) {
        grabbed = intersect(*grabbed, Rect{0, 0, screenWidth, screenHeight});
    }
    if (!grabbed) {
        return geometry;
    }
    // The grabbed part keeps its share of the output: its edges are mapped with the same scale
    // as the whole source rectangle.
    const double scaleX = static_cast<double>(geometry.outputWidth) / geometry.source.width;
    const double scaleY = static_cast<double>(geometry.outputHeight) / geometry.source.height;
    const auto mapX = [&](std::int64_t x) {
        return std::llround(static_cast<double>(x - geometry.source.x) * scaleX);
    };
    const auto mapY = [&](std::int64_t y) {
        return std::llround(static_cast<double>(y - geometry.source.y) * scaleY);
    };
    const Rect placement{mapX(grabbed->x), mapY(grabbed->y),
                         mapX(grabbed->right()) - mapX(grabbed->x),
                         mapY(grabbed->bottom()) - mapY(grabbed->y)};
    if (placement.empty()) {
        return geometry;
    }
    geometry.grabbed = grabbed;
    geometry.placement = placement;
    return geometry;
}

StreamGeometry planDisplayLocalGeometry(const StreamSettings& settings) {
    StreamSettings local = settings;
    local.display.x = 0;
    local.display.y = 0;
    return planStreamGeometry(local, settings.display.width, settings.display.height);
}

} // namespace zentu
