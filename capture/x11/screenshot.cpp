#include "capture/x11/screenshot.h"

#include "capture/common/scaling.h"
#include "capture/image_assembler.h"
#include "capture/x11/exclusion_painter.h"
#include "capture/x11/redraw_watch.h"
#include "capture/x11/repainted_rows.h"
#include "capture/x11/server_grab.h"
#include "capture/x11/x11_error.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace zentu::x11 {

namespace {

// What one screenshot grabs: the display's part of its root, with the left-out windows' scene
// read when there are some.
struct PlannedGrab {
    xcb_drawable_t root = XCB_NONE;
    Rect shown;
    std::optional<ExclusionPainter> painter;
    // Watches the windows redirected for this grab alone for drawing their covered parts.
    std::unique_ptr<RedrawWatch> watch;
};

Result<PlannedGrab> planGrab(const Connection& connection, KeptContents& kept,
                             const Display& display,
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
    PlannedGrab plan{screen.root, *shown, std::nullopt, nullptr};
    if (!excludedClients.empty()) {
        plan.painter.emplace(connection, display.screen);
        plan.painter->readScene(excludedClients);
        const std::vector<xcb_window_t> sources = plan.painter->sourceWindows(*shown);
        // Under a compositing manager every window is redirected already, its pixmap whole.
        if (plan.painter->composited()) {
            kept.keep(connection, sources);
            return plan;
        }
        // Held, so no client draws between the redirects and the watch's marker: what the
        // server reports before it is its own background paint.
        const ServerGrab held(connection.get());
        plan.watch = std::make_unique<RedrawWatch>(
            connection, plan.painter->shownParts(*shown, kept.unkept(sources)));
        kept.keep(connection, sources);
        plan.watch->markRedirected();
    }
    return plan;
}

bool needsScaling(const PlannedGrab& plan, std::int64_t width, std::int64_t height) {
    return plan.shown.width != width || plan.shown.height != height;
}

// The display's rows to the sink, band by band. Left-out windows are repainted in the server,
// only where they show, in a pixmap of the painter's that is grabbed first and laid over the
// screen's rows; the server is held from the repaint to the last band, so both show one moment.
Status grabInto(xcb_connection_t* connection, ShmGrabber& grabber, PlannedGrab& plan,
                RowSink& sink) {
    if (!plan.painter) {
        return grabber.grabBands(plan.root, plan.shown, sink);
    }
    // The server is still redirecting the windows the repaint paints from; the segment is made
    // meanwhile. Then the clients of windows redirected just now get their time to draw what
    // was covered (the server is not held yet, or they could not); what nothing painted over,
    // not even the server with a window's background, is painted black, never left showing the
    // pixels of the windows that covered it.
    grabber.prepare();
    const std::vector<Rect> unpainted =
        plan.watch ? plan.watch->awaitDrawn(redrawPatience) : std::vector<Rect>{};
    const ServerGrab held(connection);
    const std::optional<Repaint> repaint = plan.painter->composeRepaint(plan.shown, unpainted);
    if (!repaint) {
        return grabber.grabBands(plan.root, plan.shown, sink, ServerHold::byCaller);
    }
    Result<std::shared_ptr<Image>> repainted = grabber.grabImage(
        repaint->drawable, Rect{0, 0, repaint->bounds.width, repaint->bounds.height},
        ServerHold::byCaller);
    if (!repainted) {
        return repainted.error();
    }
    const auto relative = [&](const Rect& rect) {
        return Rect{rect.x - plan.shown.x, rect.y - plan.shown.y, rect.width, rect.height};
    };
    std::vector<Rect> pieces;
    for (const Rect& piece : repaint->pieces) {
        pieces.push_back(relative(piece));
    }
    RepaintedRows patched(sink, (*repainted)->view(), relative(repaint->bounds), std::move(pieces));
    return grabber.grabBands(plan.root, plan.shown, patched, ServerHold::byCaller);
}

Result<ImageRef> grabAndScale(xcb_connection_t* connection, ShmGrabber& grabber, PlannedGrab& plan,
                              std::int64_t width, std::int64_t height) {
    ImageAssembler filler;
    if (Status grabbed = grabInto(connection, grabber, plan, filler); !grabbed) {
        return grabbed.error();
    }
    std::shared_ptr<Image> image = filler.take();
    if (!needsScaling(plan, width, height)) {
        return ImageRef(std::move(image));
    }
    Result<std::shared_ptr<Image>> scaled =
        scaleToSize(image->view(), static_cast<int>(width), static_cast<int>(height));
    if (!scaled) {
        return scaled.error();
    }
    return ImageRef(std::move(scaled.value()));
}

} // namespace

Result<ImageRef> takeScreenshot(const Connection& connection, ShmGrabber& grabber,
                                KeptContents& kept, const Display& display,
                                const std::vector<xcb_window_t>& excludedClients,
                                std::int64_t width, std::int64_t height) {
    Result<PlannedGrab> plan = planGrab(connection, kept, display, excludedClients, width, height);
    if (!plan) {
        return plan.error();
    }
    return grabAndScale(connection.get(), grabber, *plan, width, height);
}

Status takeScreenshotInBands(const Connection& connection, ShmGrabber& grabber, KeptContents& kept,
                             const Display& display,
                             const std::vector<xcb_window_t>& excludedClients, std::int64_t width,
                             std::int64_t height, RowSink& sink) {
    Result<PlannedGrab> plan = planGrab(connection, kept, display, excludedClients, width, height);
    if (!plan) {
        return plan.error();
    }
    if (!needsScaling(*plan, width, height)) {
        return grabInto(connection.get(), grabber, *plan, sink);
    }
    // A scaled shot needs the whole frame before its first output row.
    Result<ImageRef> image = grabAndScale(connection.get(), grabber, *plan, width, height);
    if (!image) {
        return image.error();
    }
    if (Status started = sink.begin((*image)->width(), (*image)->height()); !started) {
        return started;
    }
    return sink.addRows((*image)->view());
}

} // namespace zentu::x11
