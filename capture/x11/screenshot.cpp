#include "capture/x11/screenshot.h"

#include "capture/common/scaling.h"
#include "capture/x11/exclusion_painter.h"
#include "capture/x11/x11_error.h"

#include <optional>
#include <string>

namespace zentu::x11 {

Result<ImageRef> takeScreenshot(const Connection& connection, ShmGrabber& grabber,
                                const Display& display,
                                const std::vector<xcb_window_t>& excludedClients,
                                std::int64_t width, std::int64_t height) {
    if (Status size = checkOutputSize(width, height); !size) {
        return size.error();
    }
    if (Status capturable = connection.checkCapturable(display); !capturable) {
        return capturable.error();
    }
    const xcb_screen_t& screen = *connection.screens()[static_cast<std::size_t>(display.screen)];
    // A monitor may reach beyond its root (RandR allows it); GetImage outside the root fails.
    const std::optional<Rect> shown =
        intersect(Rect{display.x, display.y, display.width, display.height},
                  Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels});
    if (!shown) {
        return x11Error("display " + std::to_string(display.id) + " lies outside its screen");
    }
    const int outputWidth = static_cast<int>(width);
    const int outputHeight = static_cast<int>(height);

    // Left-out windows are repainted in the server, in a pixmap that is grabbed instead of the
    // root; the painter goes after the grab, as the pixmap does with it.
    std::optional<ExclusionPainter> painter;
    GrabSource source{screen.root, *shown};
    if (!excludedClients.empty()) {
        painter.emplace(connection, display.screen);
        painter->readScene(excludedClients);
        source = painter->compose(*shown);
    }
    Result<std::shared_ptr<Image>> grabbed = grabber.grabImage(source.drawable, source.area);
    if (!grabbed) {
        return grabbed.error();
    }
    if (shown->width == width && shown->height == height) {
        return ImageRef(std::move(grabbed.value()));
    }
    Result<std::shared_ptr<Image>> scaled =
        scaleToSize((*grabbed)->view(), outputWidth, outputHeight);
    if (!scaled) {
        return scaled.error();
    }
    return ImageRef(std::move(scaled.value()));
}

} // namespace zentu::x11
