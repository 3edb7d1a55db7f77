#include "capture/x11/window_pixels.h"

#include "capture/x11/client_windows.h"
#include "capture/x11/exclusion_scene.h"
#include "capture/x11/server_resource.h"
#include "capture/x11/window_redirect.h"
#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <charconv>
#include <xcb/composite.h>

namespace zentu::x11 {

namespace {

// How long a client redirected for a capture may take to paint its hidden parts.
constexpr std::chrono::milliseconds repaintPatience{1000};

// The X id the window list writes: decimal digits only.
std::optional<std::uint32_t> parseWindowId(const std::string& id) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
    if (error != std::errc() || end != id.data() + id.size() || id.empty() || id[0] == '-') {
        return std::nullopt;
    }
    return value;
}

} // namespace

Result<ClientWindow> findShownClient(const Connection& connection, const std::string& id) {
    const std::optional<std::uint32_t> xid = parseWindowId(id);
    if (xid) {
        for (const ClientWindow& client : listAllClientWindows(connection)) {
            if (client.client == *xid) {
                if (!client.viewable) {
                    return x11Error("window " + id +
                                    " is not shown (minimised, or on another desktop): the X "
                                    "server keeps no pixels of it");
                }
                return client;
            }
        }
    }
    return x11Error("no open window has the id \"" + id +
                    "\"; --windowlist gives the ids of the windows it shows");
}

Result<Rect> clientArea(xcb_connection_t* c, const ClientWindow& client, std::int64_t frameBorder) {
    if (client.client == client.frame) {
        return Rect{0, 0, client.bounds.width, client.bounds.height};
    }
    auto geometry =
        fetchReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, client.client), "GetGeometry");
    auto offset = fetchReply(c, xcb_translate_coordinates_reply,
                             xcb_translate_coordinates(c, client.client, client.frame, 0, 0),
                             "TranslateCoordinates");
    if (!geometry || !offset) {
        return geometry ? offset.error() : geometry.error();
    }
    return Rect{(*offset)->dst_x + frameBorder, (*offset)->dst_y + frameBorder, (*geometry)->width,
                (*geometry)->height};
}

namespace {

// The parts of the top-level `window` nobody sees: off its screen, or under a window above it.
std::vector<Rect> hiddenParts(const ExclusionScene& scene, xcb_window_t window, const Rect& bounds,
                              const Rect& screen) {
    std::vector<Rect> hidden = subtract(bounds, screen);
    bool above = false;
    for (const TopLevelWindow& other : scene.windows) {
        if (above) {
            if (const std::optional<Rect> overlap = intersect(bounds, other.bounds)) {
                hidden.push_back(*overlap);
            }
        }
        above = above || other.window == window;
    }
    return hidden;
}

// The top-level's Composite pixmap; none when the window is not redirected (BadMatch).
OwnedPixmap namePixmap(xcb_connection_t* c, xcb_window_t topLevel) {
    OwnedPixmap pixmap(c, xcb_generate_id(c));
    if (!checkRequest(c, xcb_composite_name_window_pixmap_checked(c, topLevel, pixmap.get()),
                      "CompositeNameWindowPixmap")) {
        // The id names nothing on the server: nothing to free.
        return OwnedPixmap{};
    }
    return pixmap;
}

// Redirects the client's top-level and waits until the client has painted what was hidden.
Result<std::unique_ptr<WindowRedirect>> redirectForCapture(const Connection& connection,
                                                           const ClientWindow& client,
                                                           std::int64_t frameBorder,
                                                           std::vector<Rect> hidden) {
    Result<std::unique_ptr<WindowRedirect>> started = WindowRedirect::start(
        connection, client.frame, client.bounds, frameBorder, std::move(hidden));
    if (!started) {
        return started.error();
    }
    if (Status painted = (*started)->awaitRepaint(repaintPatience); !painted) {
        return painted.error();
    }
    return started;
}

// `area` of the top-level's Composite pixmap. A window already redirected (by a compositing
// manager, or by this process's own redirect) has its whole content there; otherwise it is
// redirected for this grab alone, and the redirect is undone when this returns.
Result<std::shared_ptr<Image>> grabFromPixmap(const Connection& connection, ShmGrabber& grabber,
                                              const ClientWindow& client, std::int64_t frameBorder,
                                              std::vector<Rect> hidden, const Rect& area) {
    xcb_connection_t* c = connection.get();
    OwnedPixmap pixmap = namePixmap(c, client.frame);
    std::unique_ptr<WindowRedirect> redirect;
    if (!pixmap) {
        Result<std::unique_ptr<WindowRedirect>> started =
            redirectForCapture(connection, client, frameBorder, std::move(hidden));
        if (!started) {
            return started.error();
        }
        redirect = std::move(started.value());
        pixmap = namePixmap(c, client.frame);
        if (!pixmap) {
            return x11Error("it has no pixmap even when redirected");
        }
    }
    return grabber.grabImage(pixmap.get(), area);
}

} // namespace

Result<std::unique_ptr<WindowRedirect>>
holdRedirected(const Connection& connection, const ClientWindow& client, std::int64_t frameBorder) {
    const OwnedPixmap kept = namePixmap(connection.get(), client.frame);
    std::vector<Rect> hidden;
    if (!kept) {
        const xcb_screen_t& screen = *connection.screens()[static_cast<std::size_t>(client.screen)];
        hidden =
            hiddenParts(readExclusionScene(connection, client.screen, {}), client.frame,
                        client.bounds, Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels});
    }
    return redirectForCapture(connection, client, frameBorder, std::move(hidden));
}

Result<ImageRef> grabWindowPixels(const Connection& connection, ShmGrabber& grabber,
                                  const std::string& id, bool withFrame) {
    if (!connection.extensions().composite) {
        return x11Error("the X server has no Composite extension, so a window's covered parts "
                        "cannot be had; capture its rectangle with --region instead");
    }
    Result<ClientWindow> client = findShownClient(connection, id);
    if (!client) {
        return client.error();
    }
    xcb_connection_t* c = connection.get();
    auto frame =
        fetchReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, client->frame), "GetGeometry");
    if (!frame) {
        return frame.error();
    }
    const Result<Rect> area =
        withFrame ? Result<Rect>(Rect{0, 0, client->bounds.width, client->bounds.height})
                  : clientArea(c, *client, (*frame)->border_width);
    if (!area) {
        return area.error();
    }
    const xcb_screen_t& screen = *connection.screens()[static_cast<std::size_t>(client->screen)];
    std::vector<Rect> hidden =
        hiddenParts(readExclusionScene(connection, client->screen, {}), client->frame,
                    client->bounds, Rect{0, 0, screen.width_in_pixels, screen.height_in_pixels});
    Result<std::shared_ptr<Image>> image =
        // Nothing covers it and it lies on the screen: the screen shows its own pixels, unless it
        // is translucent (32 bits deep) and a compositing manager blends it over what is beneath.
        hidden.empty() && (*frame)->depth != 32
            ? grabber.grabImage(screen.root,
                                Rect{client->bounds.x + area->x, client->bounds.y + area->y,
                                     area->width, area->height})
            : grabFromPixmap(connection, grabber, *client, (*frame)->border_width,
                             std::move(hidden), *area);
    if (!image) {
        return x11Error("window " + id + ": " + image.error().localizedDescription());
    }
    return ImageRef(std::move(image.value()));
}

} // namespace zentu::x11
