/*
 * Serves screenshots, streams, window lists and pointer input on a wlroots compositor over one
 * shared connection. Protocol objects are made when a request first needs them and then kept, so a
 * missing protocol fails only the requests that depend on it. Window images and window streams go
 * through sway's IPC to turn a container id into names, while the window list uses sway only to
 * improve placement and works without it. Streams run on their own thread through the loop handed
 * to createThreadedLiveStream.
 */
#include "capture/wayland/wlroots/wlroots_backend.h"

#include "capture/common/threaded_live_stream.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/offered_versions.h"
#include "capture/wayland/outputs.h"
#include "capture/wayland/protocol_versions.h"
#include "capture/wayland/wayland_error.h"
#include "capture/wayland/wayland_object.h"
#include "capture/wayland/wlroots/capture_method.h"
#include "capture/wayland/wlroots/screencopy_loop.h"
#include "capture/wayland/wlroots/sway_ipc.h"
#include "capture/wayland/wlroots/toplevel_capture.h"
#include "capture/wayland/wlroots/toplevel_stream_loop.h"
#include "capture/wayland/wlroots/toplevels.h"
#include "capture/wayland/wlroots/virtual_pointer.h"
#include "capture/wayland/wlroots/window_placement.h"

#include <algorithm>
#include <wayland-client.h>
#include <wlr-virtual-pointer-unstable-v1-client-protocol.h>

namespace zentu::wayland {

namespace {

// The box every display of the layout lies in.
Rect layoutBoxOf(const std::vector<Display>& displays) {
    Rect box;
    // Two 1920x1080 displays side by side, at x 0 and x 1920, give a box 3840 wide and 1080 high.
    for (const Display& display : displays) {
        box = enclosing(box, boundsOf(display));
    }
    return box;
}

// Holds references to the connection, the outputs and the log, so all three must outlive it. The
// members filled on first use are changed without a lock.
class WlrootsBackend final : public Backend {
  public:
    WlrootsBackend(const Connection& connection, const Outputs& outputs,
                   std::optional<std::string> swaySocket, DiagnosticSink& log)
        : connection_(connection), outputs_(outputs), swaySocket_(std::move(swaySocket)),
          log_(log) {}

    Result<ImageRef> grabDisplay(const Display& display) override {
        // Bound on the first screenshot and reused after that; a failed bind leaves it empty, so
        // the next screenshot tries again.
        if (!capture_) {
            Result<std::unique_ptr<OutputCapture>> bound =
                OutputCapture::bind(connection_, "take a screenshot");
            if (!bound) {
                return bound.error();
            }
            capture_ = std::move(bound.value());
        }
        // Looked up for each shot, because the display the caller holds may have been unplugged
        // since it was listed.
        wl_output* output = outputs_.outputOf(display);
        if (!output) {
            return displayGone(display.id);
        }
        Result<std::unique_ptr<ShmBuffer>> copied = copyOutput(connection_, *capture_, output);
        if (!copied) {
            return copied.error();
        }
        std::shared_ptr<Image> image = ShmBuffer::intoImage(std::move(copied.value()));
        if (!image) {
            return waylandError("the copied output is not an image this program can hold");
        }
        return ImageRef(std::move(image));
    }

    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override {
        if (settings.windowId) {
            // Checked before a thread is started, so that a compositor without the protocol gives
            // its error straight from this call.
            if (Status offered = toplevelCaptureOffered(); !offered) {
                return offered.error();
            }
            return createThreadedLiveStream(
                settings, std::move(delegate),
                [socket = swaySocket_](const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake) {
                    return runToplevelStreamLoop(stop, state, wake, socket);
                });
        }
        if (!offersOutputCapture(connection_)) {
            return missingGlobal("stream the screen", screencopyGlobal);
        }
        return createThreadedLiveStream(settings, std::move(delegate), runScreencopyLoop);
    }

    // The toplevel's own buffer: sway's border and title bar are never in it.
    Result<ImageRef> windowImage(const std::string& hostId, bool /*withFrame*/) override {
        if (Status offered = toplevelCaptureOffered(); !offered) {
            return offered.error();
        }
        // The host's id is sway's container id, which the capture protocol does not know; the
        // app_id and title found here are what copyToplevel searches by.
        Result<SwayWindow> named = swayWindowWithId(swaySocket_, hostId);
        if (!named) {
            return named.error();
        }
        Result<std::shared_ptr<Image>> copied =
            copyToplevel(connection_, named->appId, named->title);
        if (!copied) {
            return waylandError("window " + hostId + ": " + copied.error().localizedDescription());
        }
        return ImageRef(std::move(copied.value()));
    }

    Result<std::vector<PlacedWindow>> windows() override {
        // The first call creates the list, which makes its own round trips. Later calls need one
        // round trip to take in the events that arrived since, or they would return the windows as
        // they last stood.
        if (!toplevels_) {
            if (!connection_.find(foreignToplevelGlobal)) {
                return missingGlobal("list windows", foreignToplevelGlobal);
            }
            Result<std::unique_ptr<ToplevelList>> created = ToplevelList::create(connection_);
            if (!created) {
                return created.error();
            }
            toplevels_ = std::move(created.value());
        } else if (Status synced = connection_.roundtrip(); !synced) {
            return synced.error();
        }
        std::vector<ListedToplevel> listed;
        for (const Toplevel& toplevel : toplevels_->windows()) {
            ListedToplevel entry{toplevel.id, toplevel.appId, toplevel.title, toplevel.minimized,
                                 std::nullopt};
            // Takes the first output that is still known: for a window on A and B where infoOf
            // finds nothing for A, the bounds are B's. With none known, outputBounds stays empty
            // and the window counts as off screen unless sway places it.
            for (wl_output* output : toplevel.outputs) {
                if (const OutputInfo* info = outputs_.infoOf(output)) {
                    entry.outputBounds = boundsOf(*info);
                    break;
                }
            }
            listed.push_back(std::move(entry));
        }
        return placeWindows(listed, swayWindows());
    }

    Status inputPermitted() override {
        // Only looks for the global and creates no device, so asking for permission or a report
        // leaves the seat unchanged.
        if (!connection_.find(virtualPointerGlobal)) {
            return missingGlobal("inject input", virtualPointerGlobal);
        }
        return Done{};
    }

    Status scroll(double x, double y, std::int32_t amount) override {
        if (Status ready = ensurePointer("scroll"); !ready) {
            return ready;
        }
        // The box is worked out anew for each call, as the point is sent as a fraction of it and
        // has to fit the current displays.
        return pointer_->scroll(layoutBoxOf(outputs_.displays()), x, y, amount);
    }

    Status scrollHorizontally(double x, double y, std::int32_t amount) override {
        if (Status ready = ensurePointer("scroll"); !ready) {
            return ready;
        }
        return pointer_->scroll(layoutBoxOf(outputs_.displays()), x, y, amount,
                                WheelAxis::horizontal);
    }

    Status movePointer(double x, double y) override {
        if (Status ready = ensurePointer("move the pointer"); !ready) {
            return ready;
        }
        return pointer_->moveTo(layoutBoxOf(outputs_.displays()), x, y);
    }

    void describe(CapabilityReport& report) override {
        report.backend = "wlroots";
        addOfferedVersions(connection_,
                           {screencopyGlobal, imageCopyCaptureGlobal, outputCaptureSourceGlobal,
                            foreignToplevelGlobal, virtualPointerGlobal,
                            toplevelImageCaptureGlobal},
                           report);
        report.singleShot =
            offersOutputCapture(connection_)
                ? works()
                : missing(
                      missingGlobal("take a screenshot", screencopyGlobal).localizedDescription());
        // Single shots and screen streams depend on the same check, offersOutputCapture, so one
        // answer serves both.
        report.streams = report.singleShot;
        report.windowList =
            connection_.find(foreignToplevelGlobal)
                ? works()
                : missing(
                      missingGlobal("list windows", foreignToplevelGlobal).localizedDescription());
        if (report.windowList.works && !swaySocket_) {
            // The capability still works; the reason only tells the user that positions and order
            // are approximate.
            report.windowList.reason = "windows are placed on their outputs' bounds, in the "
                                       "order the compositor announced them (no sway IPC)";
        }
        report.inputInjection = capabilityOf(inputPermitted());
        report.windowCapture = capabilityOf(toplevelCaptureOffered());
        // The protocol alone is not enough: windowImage and the stream loop both look the window
        // up through sway, so without a socket the capability is reported as missing.
        if (report.windowCapture.works && !swaySocket_) {
            report.windowCapture = missing("windows are named by sway's container ids, and no "
                                           "sway IPC socket (SWAYSOCK) is known");
        }
        // Copied after the sway check above, so that window streams carry the same answer and
        // reason as window images.
        report.windowStreams = report.windowCapture;
    }

  private:
    // Done where the compositor gives a window's own buffer, else why not and what instead.
    Status toplevelCaptureOffered() const {
        if (connection_.find(toplevelImageCaptureGlobal)) {
            return Done{};
        }
        return waylandError(
            std::string("this compositor gives no window's own pixels to this program: it does "
                        "not offer ") +
            toplevelImageCaptureGlobal +
            " (sway 1.12 with wlroots 0.20 does; sway 1.7 to 1.10 do not); capture the window's "
            "rectangle with --region or regioncapture instead, which shows whatever covers it");
    }

    // The process's one virtual pointer, made on first need; `what` names the need in the error
    // when the compositor offers none.
    Status ensurePointer(const char* what) {
        // Reusing the device avoids the round trip and the wait for clients that creating one
        // costs.
        if (pointer_) {
            return Done{};
        }
        // Runs again if an earlier attempt failed: the new manager replaces the one left over,
        // which its owner then destroys.
        pointerManager_.reset(static_cast<zwlr_virtual_pointer_manager_v1*>(connection_.bind(
            zwlr_virtual_pointer_manager_v1_interface, virtualPointerManagerVersion)));
        if (!pointerManager_) {
            return missingGlobal(what, virtualPointerGlobal);
        }
        Result<std::unique_ptr<VirtualPointer>> created =
            VirtualPointer::create(connection_, pointerManager_.get());
        if (!created) {
            return created.error();
        }
        // Stored only after creation succeeded, so a set pointer_ means a device that is ready for
        // events.
        pointer_ = std::move(created.value());
        return Done{};
    }

    // Where sway says its windows are; without its answer the list still comes, placed on the
    // windows' outputs, and the reason is said once.
    std::optional<std::vector<SwayWindow>> swayWindows() {
        // No socket is a normal case, already told in the capability report, so nothing is logged.
        if (!swaySocket_) {
            return std::nullopt;
        }
        Result<std::string> tree = swayGetTree(*swaySocket_);
        // A failed request is carried over as a failed parse, so both kinds of failure reach the
        // same message below.
        Result<std::vector<SwayWindow>> parsed =
            tree ? parseSwayTree(*tree) : Result<std::vector<SwayWindow>>(tree.error());
        if (parsed) {
            return std::move(parsed.value());
        }
        // The list may be asked for many times, so only the first failure is logged; sway is still
        // asked again on every call.
        if (!swayFailureSaid_) {
            swayFailureSaid_ = true;
            log_.line(parsed.error().localizedDescription() +
                      "; windows are listed with their outputs' bounds");
        }
        // An empty optional makes placeWindows treat every toplevel as unmatched, in the
        // protocol's order.
        return std::nullopt;
    }

    const Connection& connection_;
    const Outputs& outputs_;
    const std::optional<std::string> swaySocket_;
    DiagnosticSink& log_;
    bool swayFailureSaid_ = false;
    // The copy method, chosen once, when the first shot is taken.
    std::unique_ptr<OutputCapture> capture_;
    // Declared before the pointer made from it: members are destroyed in reverse order, so the
    // device goes first and its manager after it.
    Owned<zwlr_virtual_pointer_manager_v1, zwlr_virtual_pointer_manager_v1_destroy> pointerManager_;
    std::unique_ptr<VirtualPointer> pointer_;
    std::unique_ptr<ToplevelList> toplevels_;
};

} // namespace

// The connection, outputs and log are kept by reference and must live longer than the returned
// backend; the socket path is moved in.
std::unique_ptr<Backend> makeWlrootsBackend(const Connection& connection, const Outputs& outputs,
                                            std::optional<std::string> swaySocket,
                                            DiagnosticSink& log) {
    return std::make_unique<WlrootsBackend>(connection, outputs, std::move(swaySocket), log);
}

} // namespace zentu::wayland
