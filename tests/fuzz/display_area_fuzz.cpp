// Arbitrary command lines through the "<display> <x> <y> <w> <h>" syntax of streamstart and
// scrollcapture, and every accepted stream rectangle through the stream's geometry and frame
// composition on a small screen: the parsers agree, the geometry stays inside the display, the
// screen and the output, and composing a frame (scaling the grab into place) never fails.

#include "capture/common/frame_composer.h"
#include "capture/common/stream_geometry.h"
#include "protocol/display_area_syntax.h"
#include "protocol/line_splitter.h"
#include "server/scroll_capture_command.h"
#include "server/stream_start.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

constexpr std::int64_t screenWidth = 64;
constexpr std::int64_t screenHeight = 48;

// Displays of that screen: the whole root, its right half, one reaching past its top-left corner
// and its lower half.
zentu::Display displayFor(std::uint8_t selector) {
    const zentu::Display displays[] = {
        zentu::Display{1, "whole", 0, 0, 0, 64, 48, true},
        zentu::Display{2, "right", 0, 32, 0, 32, 48, false},
        zentu::Display{3, "beyond", 0, -10, -10, 40, 30, false},
        zentu::Display{4, "lower", 0, 0, 24, 64, 24, false},
    };
    return displays[selector % std::size(displays)];
}

bool inside(const zentu::Rect& inner, const zentu::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

void checkGeometry(const zentu::StreamSettings& settings) {
    const zentu::StreamGeometry geometry =
        zentu::planStreamGeometry(settings, screenWidth, screenHeight);
    check(geometry.source.width >= 1 && geometry.source.height >= 1);
    check(geometry.outputWidth == settings.width && geometry.outputHeight == settings.height);
    if (!geometry.grabbed) {
        return;
    }
    const zentu::Display& display = settings.display;
    const zentu::Rect& grabbed = *geometry.grabbed;
    check(!grabbed.empty());
    check(inside(grabbed, geometry.source));
    check(inside(grabbed, zentu::Rect{display.x, display.y, display.width, display.height}));
    check(inside(grabbed, zentu::Rect{0, 0, screenWidth, screenHeight}));
    check(!geometry.placement.empty());
    check(
        inside(geometry.placement, zentu::Rect{0, 0, geometry.outputWidth, geometry.outputHeight}));

    // Frames of a size a run can afford are composed from a grab of the grabbed rectangle.
    if (settings.width * settings.height > 128 * 128) {
        return;
    }
    auto grab =
        zentu::Image::allocate(static_cast<int>(grabbed.width), static_cast<int>(grabbed.height));
    check(grab != nullptr);
    for (int y = 0; y < grab->height(); ++y) {
        for (std::size_t i = 0; i < grab->strideBytes(); ++i) {
            grab->mutableRow(y)[i] = static_cast<std::uint8_t>(y * 31 + i);
        }
    }
    const auto frame = zentu::composeFrame(grab->view(), geometry);
    check(frame.ok() && (*frame)->width() == settings.width &&
          (*frame)->height() == settings.height);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 4096) {
        return 0;
    }
    const std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> tokens = zentu::splitCommandLine(line);
    const auto area = zentu::parseDisplayArea(tokens);
    const auto scrollCapture = zentu::parseScrollCapture(tokens);
    const auto streamStart = zentu::parseStreamStart(tokens);
    check(scrollCapture.has_value() == area.has_value());
    if (scrollCapture) {
        check(scrollCapture->displayId == area->displayId);
        check(scrollCapture->maxSteps >= 1 &&
              scrollCapture->maxSteps <= zentu::maxScrollCaptureSteps);
    }
    if (!streamStart) {
        return 0;
    }
    check(area && streamStart->displayId == area->displayId);

    zentu::StreamSettings settings;
    settings.display = displayFor(data[0]);
    settings.sourceX = streamStart->x;
    settings.sourceY = streamStart->y;
    settings.sourceWidth = streamStart->w;
    settings.sourceHeight = streamStart->h;
    settings.width = streamStart->width;
    settings.height = streamStart->height;
    if (zentu::checkStreamSettings(settings).ok()) {
        checkGeometry(settings);
    }
    return 0;
}
