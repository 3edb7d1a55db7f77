/*
 * Serves grabs, live streams and wheel input through one PortalCapture, connected by the first
 * operation that needs it and then kept for the backend's life. Those operations go through
 * capture(), which also hands over the current display layout, and name their monitor by its
 * rectangle in that layout. Window operations fail at once without touching the portal. The
 * desktop kind picks the pointer handling and the wording of the errors, and describe() builds its
 * report from the same answers the operations give.
 */
#include "capture/wayland/portal/portal_backend.h"

#include "capture/common/threaded_live_stream.h"
#include "capture/runtime/runtime_library.h"
#include "capture/wayland/outputs.h"
#include "capture/wayland/pipewire/pipewire_stream_loop.h"
#include "capture/wayland/portal/portal_bus.h"
#include "capture/wayland/portal/portal_capture.h"
#include "capture/wayland/wayland_error.h"

#include <cstdlib>
#include <filesystem>

namespace zentu::wayland {

namespace {

// KWin's portal takes wheel clicks as smooth values and points in layout pixels; mutter's takes
// clicks and points in the stream's own pixels.
portal::PointerHandling pointerHandlingOf(PortalDesktop desktop) {
    if (desktop == PortalDesktop::kwin) {
        return {portal::DiscreteAxis::smoothValue, portal::StreamPointSpace::layout};
    }
    return {portal::DiscreteAxis::clicks, portal::StreamPointSpace::streamPixels};
}

class PortalBackend final : public Backend {
  public:
    PortalBackend(const Outputs& outputs, PortalDesktop desktop, DiagnosticSink& log,
                  std::optional<std::string> appId)
        : outputs_(outputs), desktop_(desktop), log_(log), appId_(std::move(appId)) {
        // Without an eventfd the program still works; only a dialog cannot be cut short.
        if (Result<std::unique_ptr<WakeSignal>> signal = WakeSignal::create(); signal) {
            // Set before any other thread can know this object, then shared with the connection
            // made in capture(). If creation failed it stays null, and stopWaitingForTheUser does
            // nothing.
            giveUp_ = std::move(signal.value());
        }
    }

    Result<ImageRef> grabDisplay(const Display& display) override {
        Result<portal::PortalCapture*> service = capture();
        if (!service) {
            return service.error();
        }
        return (*service)->grab(boundsOf(display));
    }

    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override {
        // Refused before capture() is called, so a request that cannot succeed does not connect to
        // the portal.
        if (settings.windowId) {
            return waylandError("this desktop names no window to other programs, so no window can "
                                "be streamed by an id; stream the window's rectangle with "
                                "streamstart instead");
        }
        Result<portal::PortalCapture*> service = capture();
        if (!service) {
            return service.error();
        }
        Result<std::shared_ptr<const pipewire::PipeWireConsumer>> consumer =
            (*service)->monitorStream(boundsOf(settings.display));
        if (!consumer) {
            return consumer.error();
        }
        // The lambda holds its own shared pointer to the consumer, because it runs on the stream's
        // thread after this method has returned and its local result is gone.
        return createThreadedLiveStream(
            settings, std::move(delegate),
            [consumer = consumer.value()](const std::stop_token& stop, StreamState& state,
                                          const WakeSignal& wake) {
                return pipewire::runPipeWireStreamLoop(stop, state, wake, *consumer,
                                                       portal::PortalTimeouts{}.firstFrame);
            });
    }

    Result<std::vector<PlacedWindow>> windows() override {
        if (desktop_ == PortalDesktop::kwin) {
            return waylandError("KWin lists its windows only to programs it has authorised: there "
                                "are no windows to list");
        }
        return waylandError("this desktop shows its window list only to its own portal backends: "
                            "there are no windows to list");
    }

    Result<ImageRef> windowImage(const std::string& /*hostId*/, bool /*withFrame*/) override {
        if (desktop_ == PortalDesktop::kwin) {
            return waylandError("KWin gives a window's own pixels only to programs it has "
                                "authorised (see wayland.md); capture the window's rectangle with "
                                "--region or regioncapture instead");
        }
        return waylandError("this desktop names no window to other programs, so no window can be "
                            "captured by an id; the portal's window pick, where the user chooses "
                            "the window in the desktop's dialog, is the one way, or capture the "
                            "window's rectangle with --region or regioncapture");
    }

    Status inputPermitted() override {
        Result<portal::PortalCapture*> service = capture();
        if (!service) {
            return service.error();
        }
        return (*service)->inputPermitted();
    }

    Status scroll(double x, double y, std::int32_t amount) override {
        return scrollOn(x, y, amount, WheelAxis::vertical);
    }

    Status scrollHorizontally(double x, double y, std::int32_t amount) override {
        return scrollOn(x, y, amount, WheelAxis::horizontal);
    }

    // Both wheel directions end here. The point comes in layout coordinates and is made relative
    // to its display: with a display whose left edge is at 1920, x = 2000 becomes 80. A point on
    // no display is refused before the portal is asked.
    Status scrollOn(double x, double y, std::int32_t amount, WheelAxis axis) {
        const Display* display = outputs_.displayAt(x, y);
        if (display == nullptr) {
            return waylandError("input was not delivered: no display at that point");
        }
        Result<portal::PortalCapture*> service = capture();
        // The prefix tells the caller that the wheel did not move; the text scroll() returns below
        // is passed on without one.
        if (!service) {
            return waylandError("input was not delivered: " +
                                service.error().localizedDescription());
        }
        // An empty optional means the wheel was delivered; a value is the text of the failure.
        const std::optional<std::string> notDelivered =
            (*service)->scroll(boundsOf(*display), x - display->x, y - display->y, amount, axis,
                               {double(pixelWidthOf(*display)), double(pixelHeightOf(*display))});
        if (notDelivered) {
            return waylandError(*notDelivered);
        }
        return Done{};
    }

    // Touches nothing but the signal, so it can run while another thread is blocked in an
    // operation. This class makes the signal once and does not reset it.
    void stopWaitingForTheUser() override {
        if (giveUp_) {
            giveUp_->notify();
        }
    }

    void describe(CapabilityReport& report) override {
        report.backend = desktop_ == PortalDesktop::kwin ? "kwin via portal" : "gnome portal";
        // Taking error() without a check relies on windows() and windowImage() failing on both
        // desktops. If either learns to succeed, these lines must test the result first. Window
        // streams share the answer for window capture, as createStream refuses a window id on both
        // desktops too.
        report.windowList = capabilityOf(windows().error());
        report.windowCapture = capabilityOf(windowImage("", true).error());
        report.windowStreams = report.windowCapture;
        Result<portal::PortalCapture*> service = capture();
        // Without a connection there are no grants to judge by, so all three capabilities carry
        // the connection's error and no interface versions are listed.
        if (!service) {
            report.singleShot = report.streams = report.inputInjection =
                missing(service.error().localizedDescription());
            return;
        }
        const portal::PortalGrants grants = (*service)->grants();
        report.versions.emplace_back("org.freedesktop.portal.ScreenCast",
                                     std::to_string(grants.screenCastVersion));
        report.versions.emplace_back("org.freedesktop.portal.RemoteDesktop",
                                     std::to_string(grants.remoteDesktopVersion));
        report.singleShot = portal::screenCapability(grants);
        report.streams = report.singleShot;
        report.inputInjection = portal::pointerCapability(grants);
    }

  private:
    // The portal service, connected on first need.
    Result<portal::PortalCapture*> capture() {
        // Filled only after a successful connect, so a failed attempt is tried again by the next
        // operation. Once set it is not replaced, so the returned pointer stays valid for the
        // backend's life.
        if (!capture_) {
            // Stays empty when neither environment variable yields a directory; the connection is
            // then made without a token store.
            std::optional<portal::RestoreTokenStore> tokens;
            if (const std::optional<std::filesystem::path> directory =
                    portal::tokenDirectory(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"))) {
                tokens.emplace(*directory);
            }
            Result<std::unique_ptr<portal::PortalCapture>> connected =
                portal::PortalCapture::connect(std::move(tokens), {}, giveUp_, &log_,
                                               pointerHandlingOf(desktop_));
            if (!connected) {
                return connected.error();
            }
            capture_ = std::move(connected.value());
            // Tried once for each connection, before any caller gets the capture, because the
            // portal takes a registration only ahead of other portal calls.
            if (appId_) {
                // Dialogs then name the host's application; without the registry they name none,
                // as before, and every command still works.
                if (Status registered = capture_->registerHostApp(*appId_); !registered) {
                    log_.line("the desktop portal did not register the app id " + *appId_ + ": " +
                              registered.error().localizedDescription());
                }
            }
        }
        // Rebuilt on each call, not just on connecting, so the capture works with the displays as
        // Outputs lists them now. The order must stay that of displays(): streams without a
        // position are matched to monitors by their place in this list.
        std::vector<Rect> layout;
        for (const Display& display : outputs_.displays()) {
            layout.push_back(boundsOf(display));
        }
        capture_->setLayout(std::move(layout));
        return capture_.get();
    }

    // Outputs and the log are held by reference and must outlive the backend.
    const Outputs& outputs_;
    const PortalDesktop desktop_;
    DiagnosticSink& log_;
    const std::optional<std::string> appId_;
    // Made readable by stopWaitingForTheUser, from any thread.
    std::shared_ptr<const WakeSignal> giveUp_;
    std::unique_ptr<portal::PortalCapture> capture_;
};

} // namespace

bool portalServesThisDesktop() {
    // The order matters: portalReachable() calls into sd-bus, so it is evaluated only once the
    // library is known to be there.
    return !runtime::requireLibrary(runtime::RuntimeLibrary::systemd, "the portal") ||
           portal::portalReachable();
}

std::unique_ptr<Backend> makePortalBackend(const Outputs& outputs, PortalDesktop desktop,
                                           DiagnosticSink& log, std::optional<std::string> appId) {
    return std::make_unique<PortalBackend>(outputs, desktop, log, std::move(appId));
}

} // namespace zentu::wayland
