#include "capture/x11/x11_platform.h"

#include "capture/common/region_image.h"
#include "capture/x11/client_windows.h"
#include "capture/x11/connection.h"
#include "capture/x11/displays.h"
#include "capture/x11/exclusion_painter.h"
#include "capture/x11/kept_contents.h"
#include "capture/x11/screenshot.h"
#include "capture/x11/scroll_injection.h"
#include "capture/x11/shm_grabber.h"
#include "capture/x11/stream/window_stream.h"
#include "capture/x11/stream/x11_live_stream.h"
#include "capture/x11/window_pixels.h"

#include <algorithm>
#include <mutex>

namespace zentu::x11 {

namespace {

// The id is the client XID, which screenshot() later reads back from its excluded windows. Being
// on screen takes both conditions: a viewable window on another desktop does not count.
Window toWindow(const ClientWindow& client) {
    Window window;
    window.id = client.client;
    window.screen = client.screen;
    window.owningApplication = client.application;
    window.title = client.title;
    window.x = static_cast<std::int32_t>(client.bounds.x);
    window.y = static_cast<std::int32_t>(client.bounds.y);
    window.width = static_cast<std::int32_t>(client.bounds.width);
    window.height = static_cast<std::int32_t>(client.bounds.height);
    window.layer = client.layer;
    window.onScreen = client.viewable && client.onCurrentDesktop;
    return window;
}

WindowListEntry toWindowListEntry(const ClientWindow& client) {
    WindowListEntry entry;
    entry.bounds = WindowListEntry::Bounds{
        static_cast<double>(client.bounds.x), static_cast<double>(client.bounds.y),
        static_cast<double>(client.bounds.width), static_cast<double>(client.bounds.height)};
    entry.layer = client.layer;
    if (client.application) {
        entry.ownerName = client.application->applicationName;
    }
    entry.title = client.title;
    entry.id = std::to_string(client.client);
    return entry;
}

// What an open X connection offers: everything but what its missing extensions take away.
CapabilityReport describeX11(const Connection& connection, CapabilityReport report) {
    const Extensions& extensions = connection.extensions();
    report.versions = extensions.versions;
    const Status& format = connection.pixelFormat();
    report.singleShot = format ? works() : missing(format.error().localizedDescription());
    report.streams = report.singleShot;
    report.excludeHostWindows =
        !format ? report.singleShot
        : extensions.composite
            ? works()
            : missing("the X server has no Composite extension: what lies under the host's "
                      "windows cannot be shown");
    report.windowList = works();
    report.displayList = works();
    if (!extensions.randr) {
        report.displayList.reason = "the X server has no RandR 1.2: each screen is one display";
    }
    report.inputInjection =
        extensions.xtest ? works() : missing("the X server has no XTEST extension");
    report.scrollCapture = scrollCaptureFrom(report.streams, report.inputInjection);
    report.windowCapture =
        !format ? report.singleShot
        : extensions.composite
            ? works()
            : missing("the X server has no Composite extension, so a window's covered parts "
                      "cannot be had; capture its rectangle with --region instead");
    report.windowStreams = report.windowCapture;
    return report;
}

// Every method takes the one lock for its whole run: the command loop and task threads share one
// connection, and xcb replies must be collected by the thread that asked for them in order.
class X11Platform final : public Platform {
  public:
    std::uint32_t mainDisplayId() override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return 0;
        }
        const std::vector<Display> displays = listDisplays(*connection);
        // A connection lost during the queries leaves only the screens xcb knew from the start.
        if (!connection->alive()) {
            return 0;
        }
        // The qualifier is needed: inside the class the plain name means this method, which hides
        // the free function.
        return x11::mainDisplayId(displays, connection->defaultScreen());
    }

    std::uint32_t mainDisplayIdIn(const ShareableContent& content) override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        return connection ? x11::mainDisplayId(content.displays, connection->defaultScreen()) : 0;
    }

    ContentReply shareableContent() override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return {std::nullopt, failure()};
        }
        ShareableContent content;
        content.displays = listDisplays(*connection);
        // Windows are not filtered here; those out of sight are listed too, with onScreen false.
        for (const ClientWindow& client : listAllClientWindows(*connection)) {
            content.windows.push_back(toWindow(client));
            // Several windows can belong to one application, so it is added only at its first
            // appearance: windows of A, B and A give the applications A, B.
            if (client.application &&
                std::find(content.applications.begin(), content.applications.end(),
                          *client.application) == content.applications.end()) {
                content.applications.push_back(*client.application);
            }
        }
        // Discards what was gathered, since lists cut short by a broken connection would look like
        // a complete answer.
        if (Status alive = connection->alive(); !alive) {
            return {std::nullopt, alive.error()};
        }
        return {std::move(content), std::nullopt};
    }

    void keepWindowContents() override {
        const std::lock_guard lock(mutex_);
        if (Connection* connection = openConnection()) {
            kept_.keepAll(*connection);
        }
    }

    std::vector<WindowListEntry> onScreenWindowList() override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return {};
        }
        std::vector<WindowListEntry> entries;
        for (std::size_t screen = 0; screen < connection->screens().size(); ++screen) {
            const std::vector<ClientWindow> windows =
                listClientWindows(*connection, static_cast<int>(screen));
            // Walks the list backwards, so the window listed last on a screen becomes the first of
            // that screen's entries. Screens follow each other in index order.
            for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
                if (window->viewable && window->onCurrentDesktop && !window->desktop) {
                    entries.push_back(toWindowListEntry(*window));
                }
            }
        }
        if (!connection->alive()) {
            return {};
        }
        return entries;
    }

    Result<ImageRef> screenshot(const Display& display, const std::vector<Window>& excluded,
                                std::int64_t width, std::int64_t height) override {
        if (Status size = checkOutputSize(width, height); !size) {
            return size.error();
        }
        const std::lock_guard lock(mutex_);
        return grabArea(display, excluded, width, height);
    }

    Status screenshotInBands(const Display& display, const std::vector<Window>& excluded,
                             std::int64_t width, std::int64_t height, RowSink& sink) override {
        if (Status size = checkOutputSize(width, height); !size) {
            return size.error();
        }
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return failure();
        }
        Status shot =
            takeScreenshotInBands(*connection, grabberOn(*connection), kept_, display,
                                  excludedClientsOn(display, excluded), width, height, sink);
        if (!shot && !connection->alive()) {
            return connection->alive().error();
        }
        return shot;
    }

    // The region straight from the root (or the exclusion painter's pixmap), no bigger grab.
    Result<ImageRef> regionScreenshot(const Display& display, const Rect& region,
                                      const std::vector<Window>& excluded, std::int64_t width,
                                      std::int64_t height) override {
        if (Status size = checkOutputSize(width, height); !size) {
            return size.error();
        }
        const std::lock_guard lock(mutex_);
        const std::optional<Rect> shown = intersect(region, boundsOf(display));
        if (!shown) {
            return Error::own("the region lies outside display " + std::to_string(display.id));
        }
        Display part = display;
        part.x = static_cast<std::int32_t>(shown->x);
        part.y = static_cast<std::int32_t>(shown->y);
        part.width = static_cast<std::int32_t>(shown->width);
        part.height = static_cast<std::int32_t>(shown->height);
        Result<ImageRef> image = grabArea(part, excluded, part.width, part.height);
        if (!image) {
            return image;
        }
        return regionFrom((*image)->view(), *shown, region, width, height);
    }

    Result<ImageRef> windowImage(const std::string& id, bool withFrame) override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return failure();
        }
        Result<ImageRef> image =
            grabWindowPixels(*connection, grabberOn(*connection), id, withFrame);
        if (!image && !connection->alive()) {
            return connection->alive().error();
        }
        return image;
    }

    // A stream opens a connection of its own on its capture thread, so it takes no lock here.
    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override {
        if (settings.windowId) {
            return createX11WindowStream(settings, std::move(delegate));
        }
        return createX11LiveStream(settings, std::move(delegate));
    }

    // The answer is whether the server offers XTEST; without a connection it is false.
    bool isInputTrusted() override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        return connection && connection->extensions().xtest;
    }

    Status postScroll(double x, double y, std::int32_t amount) override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return failure();
        }
        return injectScroll(*connection, x, y, amount);
    }

    Status postHorizontalScroll(double x, double y, std::int32_t amount) override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return failure();
        }
        return injectScroll(*connection, x, y, amount, WheelAxis::horizontal);
    }

    Status movePointer(double x, double y) override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        if (!connection) {
            return failure();
        }
        // Qualified for the same reason as in mainDisplayId(): the method hides the free function.
        return x11::movePointer(*connection, x, y);
    }

    std::optional<PointerPosition> pointerPosition() override {
        const std::lock_guard lock(mutex_);
        Connection* connection = openConnection();
        return connection ? queryPointer(*connection) : std::nullopt;
    }

    CapabilityReport capabilities() override {
        const std::lock_guard lock(mutex_);
        CapabilityReport report = reportOf("x11", "x11");
        Connection* connection = openConnection();
        if (!connection) {
            const Capability none = missing(failure().localizedDescription());
            report.singleShot = report.excludeHostWindows = report.windowList = none;
            report.displayList = report.inputInjection = report.streams = report.scrollCapture =
                none;
            report.windowCapture = report.windowStreams = none;
            return report;
        }
        return describeX11(*connection, std::move(report));
    }

  private:
    // The display's rectangle (clipped to its screen's root) with the excluded windows left out,
    // at width x height. The lock must be held.
    Result<ImageRef> grabArea(const Display& display, const std::vector<Window>& excluded,
                              std::int64_t width, std::int64_t height) {
        Connection* connection = openConnection();
        if (!connection) {
            return failure();
        }
        Result<ImageRef> image =
            takeScreenshot(*connection, grabberOn(*connection), kept_, display,
                           excludedClientsOn(display, excluded), width, height);
        if (!image && !connection->alive()) {
            return connection->alive().error();
        }
        return image;
    }

    // The client windows of the display's screen among the excluded ones. The lock must be held.
    std::vector<xcb_window_t> excludedClientsOn(const Display& display,
                                                const std::vector<Window>& excluded) {
        std::vector<xcb_window_t> excludedClients;
        for (const Window& window : excluded) {
            if (window.screen == display.screen) {
                excludedClients.push_back(window.id);
            }
        }
        return excludedClients;
    }

    // The still grabber, made on first use. The lock must be held.
    ShmGrabber& grabberOn(const Connection& connection) {
        if (!grabber_) {
            grabber_ = std::make_unique<ShmGrabber>(connection.get(),
                                                    bestGrabMethod(connection.extensions()));
        }
        return *grabber_;
    }

    // The open, working connection, opening it on first use; null when there is none (the
    // reason is in failure()). The lock must be held.
    Connection* openConnection() {
        // The flag is set before the attempt and never cleared, so there is a single attempt per
        // platform. After a failed open, or once the connection has broken, later calls keep
        // getting null.
        if (!attempted_) {
            attempted_ = true;
            Result<std::unique_ptr<Connection>> opened = Connection::open();
            if (opened) {
                connection_ = std::move(opened.value());
            } else {
                openError_ = opened.error();
            }
        }
        // Covers both a failed open and a connection that broke since the previous call.
        if (!connection_ || !connection_->alive()) {
            return nullptr;
        }
        // This class reads no events, and xcb queues arriving ones in memory until somebody takes
        // them, so each call empties the queue.
        connection_->discardEvents();
        return connection_.get();
    }

    // Why openConnection() gave none.
    Error failure() const {
        // Call this only after openConnection() returned null: the last line takes the error out
        // of alive(), which has one only when the connection is broken. A stored open error comes
        // first, since connection_ is null in that case.
        if (openError_) {
            return *openError_;
        }
        return connection_ ? connection_->alive().error() : lostConnectionError();
    }

    std::mutex mutex_;
    bool attempted_ = false;
    std::optional<Error> openError_;
    std::unique_ptr<Connection> connection_;
    // Declared after the connection, so it is destroyed (and detaches its segment) first.
    std::unique_ptr<ShmGrabber> grabber_;
    // The windows whose contents the server keeps for this connection's captures.
    KeptContents kept_;
};

} // namespace

// Does not contact the X server, so it succeeds without a display too; the first call that needs a
// connection finds out.
std::unique_ptr<Platform> makeX11Platform() {
    return std::make_unique<X11Platform>();
}

} // namespace zentu::x11
