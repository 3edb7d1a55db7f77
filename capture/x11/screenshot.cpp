#include "capture/x11/screenshot.h"

#include "capture/common/scaling.h"
#include "capture/x11/exclusion_painter.h"
#include "capture/x11/x11_error.h"

#include <optional>
#include <string>

namespace zentu::x11 {

namespace {

// What one screenshot grabs: the display's part of its root, or the painter's repaint of it.
struct PlannedGrab {
    GrabSource source;
    // Holds the repaint's pixmaps until the grab is done.
    std::optional<ExclusionPainter> painter;
};

Result<PlannedGrab> planGrab(const Connection& connection, const Display& display,
                             const std::vector<xcb_window_t>& excludedClients, std::int64_t width,
                             std::int64_t height) {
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
    // Left-out windows are repainted in the server, in a pixmap that is grabbed instead of the
    // root; the painter goes after the grab, as the pixmap does with it.
    PlannedGrab plan{GrabSource{screen.root, *shown}, std::nullopt};
    if (!excludedClients.empty()) {
        plan.painter.emplace(connection, display.screen);
        plan.painter->readScene(excludedClients);
        plan.source = plan.painter->compose(*shown);
    }
    return plan;
}

bool needsScaling(const PlannedGrab& plan, std::int64_t width, std::int64_t height) {
    return plan.source.area.width != width || plan.source.area.height != height;
}

Result<ImageRef> grabAndScale(ShmGrabber& grabber, const PlannedGrab& plan, std::int64_t width,
                              std::int64_t height) {
    Result<std::shared_ptr<Image>> grabbed =
        grabber.grabImage(plan.source.drawable, plan.source.area);
    if (!grabbed) {
        return grabbed.error();
    }
    if (!needsScaling(plan, width, height)) {
        return ImageRef(std::move(grabbed.value()));
    }
    Result<std::shared_ptr<Image>> scaled =
        scaleToSize((*grabbed)->view(), static_cast<int>(width), static_cast<int>(height));
    if (!scaled) {
        return scaled.error();
    }
    return ImageRef(std::move(scaled.value()));
}

} // namespace

Result<ImageRef> takeScreenshot(const Connection& connection, ShmGrabber& grabber,
                                const Display& display,
                                const std::vector<xcb_window_t>& excludedClients,
                                std::int64_t width, std::int64_t height) {
    Result<PlannedGrab> plan = planGrab(connection, display, excludedClients, width, height);
    if (!plan) {
        return plan.error();
    }
    return grabAndScale(grabber, *plan, width, height);
}

Status takeScreenshotInBands(const Connection& connection, ShmGrabber& grabber,
                             const Display& display,
                             const std::vector<xcb_window_t>& excludedClients, std::int64_t width,
                             std::int64_t height, RowSink& sink) {
    Result<PlannedGrab> plan = planGrab(connection, display, excludedClients, width, height);
    if (!plan) {
        return plan.error();
    }
    if (!needsScaling(*plan, width, height)) {
        return grabber.grabBands(plan->source.drawable, plan->source.area, sink);
    }
    // A scaled shot needs the whole frame before its first output row.
    Result<ImageRef> image = grabAndScale(grabber, *plan, width, height);
    if (!image) {
        return image.error();
    }
    if (Status started = sink.begin((*image)->width(), (*image)->height()); !started) {
        return started;
    }
    return sink.addRows((*image)->view());
}

} // namespace zentu::x11
