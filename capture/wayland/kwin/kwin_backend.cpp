#include "capture/wayland/kwin/kwin_backend.h"

#include "capture/common/threaded_live_stream.h"
#include "capture/common/wake_signal.h"
#include "capture/common/wheel_steps.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/kwin/fake_input.h"
#include "capture/wayland/kwin/kwin_stream_loop.h"
#include "capture/wayland/kwin/plasma_window_list.h"
#include "capture/wayland/kwin/screenshot_service.h"
#include "capture/wayland/kwin/window_poll_loop.h"
#include "capture/wayland/offered_versions.h"
#include "capture/wayland/outputs.h"
#include "capture/wayland/wayland_error.h"

#include <algorithm>

namespace zentu::wayland {

namespace {

class KWinBackend final : public Backend {
  public:
    KWinBackend(const Connection& connection, const Outputs& outputs, DiagnosticSink& log)
        : connection_(connection), outputs_(outputs), log_(log) {
        // Without an eventfd streams still work; they only notice a scroll a little later.
        if (Result<std::unique_ptr<WakeSignal>> signal = WakeSignal::create(); signal) {
            inputInjected_ = std::move(signal.value());
        }
    }

    Result<ImageRef> grabDisplay(const Display& display) override {
        const OutputInfo* info = outputs_.infoOf(display);
        if (!info) {
            return displayGone(display.id);
        }
        Result<kwin::ScreenshotService*> service = screenshots();
        if (!service) {
            return service.error();
        }
        return (*service)->captureScreen(info->name);
    }

    Result<ImageRef> windowImage(const std::string& hostId, bool withFrame) override {
        if (Status known = knownWindow(hostId); !known) {
            return known.error();
        }
        Result<kwin::ScreenshotService*> service = screenshots();
        if (!service) {
            return service.error();
        }
        return (*service)->captureWindow(hostId, withFrame);
    }

    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override {
        if (settings.windowId) {
            if (Status known = knownWindow(*settings.windowId); !known) {
                return known.error();
            }
            return createThreadedLiveStream(settings, std::move(delegate), kwin::runWindowPollLoop);
        }
        return createThreadedLiveStream(
            settings, std::move(delegate),
            [&log = log_, inputInjected = inputInjected_](
                const std::stop_token& stop, StreamState& state, const WakeSignal& wake) {
                return kwin::runKWinStreamLoop(stop, state, wake, inputInjected.get(), log);
            });
    }

    Result<std::vector<PlacedWindow>> windows() override {
        if (!windowList_) {
            Result<std::unique_ptr<kwin::PlasmaWindowList>> created =
                kwin::PlasmaWindowList::create(connection_);
            if (!created) {
                return created.error();
            }
            windowList_ = std::move(created.value());
        }
        Result<std::vector<kwin::PlasmaWindow>> stacked = windowList_->windows();
        if (!stacked) {
            return stacked.error();
        }
        std::vector<PlacedWindow> placed;
        // KWin stacks back to front, as the list goes.
        for (auto window = stacked->begin(); window != stacked->end(); ++window) {
            PlacedWindow entry;
            // KWin's number for the window lasts as long as the window.
            entry.id = window->id;
            entry.appId = window->appId;
            entry.title = window->title;
            entry.bounds = Rect{window->x, window->y, window->width, window->height};
            entry.onScreen = !window->minimized && window->width > 0 && window->height > 0;
            // ScreenShot2 names a window by this uuid.
            entry.hostId = window->uuid;
            placed.push_back(std::move(entry));
        }
        return placed;
    }

    Status inputPermitted() override {
        if (!connection_.find(kwin::fakeInputGlobal)) {
            return waylandError(std::string("input is not permitted: KWin does not offer ") +
                                kwin::fakeInputGlobal + " to this program; " +
                                kwin::howToAuthorise(kwin::ownExecutable()));
        }
        return Done{};
    }

    Status scroll(double x, double y, std::int32_t amount) override {
        return scrollOn(x, y, amount, WheelAxis::vertical);
    }

    Status scrollHorizontally(double x, double y, std::int32_t amount) override {
        return scrollOn(x, y, amount, WheelAxis::horizontal);
    }

    Status scrollOn(double x, double y, std::int32_t amount, WheelAxis axis) {
        if (outputs_.displayAt(x, y) == nullptr) {
            return waylandError("input was not delivered: no display at that point");
        }
        if (!fakeInput_) {
            Result<std::unique_ptr<kwin::FakeInput>> created = kwin::FakeInput::create(connection_);
            if (!created) {
                return created.error();
            }
            fakeInput_ = std::move(created.value());
        }
        Status scrolled = fakeInput_->scroll(x, y, wheelStepsFor(amount), axis);
        if (scrolled && inputInjected_) {
            inputInjected_->notify();
        }
        return scrolled;
    }

    void describe(CapabilityReport& report) override {
        report.backend = "kwin";
        addOfferedVersions(
            connection_,
            {kwin::screencastGlobal, kwin::windowManagementGlobal, kwin::fakeInputGlobal}, report);
        // KWin's screenshot service answers the program its .desktop file authorises; a grab is
        // the only way to ask it, and a report takes none.
        report.singleShot = works();
        report.streams = works();
        report.windowList =
            connection_.find(kwin::windowManagementGlobal)
                ? works()
                : missing(std::string("KWin does not offer ") + kwin::windowManagementGlobal +
                          " to this program; " + kwin::howToAuthorise(kwin::ownExecutable()));
        report.inputInjection = capabilityOf(inputPermitted());
        // By the uuids of the window list.
        report.windowCapture = report.windowList;
        report.windowStreams = report.windowCapture;
    }

  private:
    // Done when KWin lists a window of that uuid; KWin would answer an unknown handle with an
    // error of its own, and the host is told in the words every platform uses.
    Status knownWindow(const std::string& hostId) {
        Result<std::vector<PlacedWindow>> listed = windows();
        if (!listed) {
            return listed.error();
        }
        if (std::none_of(listed->begin(), listed->end(),
                         [&](const PlacedWindow& window) { return window.hostId == hostId; })) {
            return waylandError("no open window has the id \"" + hostId +
                                "\"; --windowlist gives the ids of the windows it shows");
        }
        return Done{};
    }

    // The screenshot service, connected on first use.
    Result<kwin::ScreenshotService*> screenshots() {
        if (!screenshots_) {
            Result<std::unique_ptr<kwin::ScreenshotService>> connected =
                kwin::ScreenshotService::connect();
            if (!connected) {
                return connected.error();
            }
            screenshots_ = std::move(connected.value());
        }
        return screenshots_.get();
    }

    const Connection& connection_;
    const Outputs& outputs_;
    DiagnosticSink& log_;
    std::unique_ptr<kwin::ScreenshotService> screenshots_;
    std::unique_ptr<kwin::PlasmaWindowList> windowList_;
    std::unique_ptr<kwin::FakeInput> fakeInput_;
    // Shared with the streams' capture threads, which may outlive a stop by a moment.
    std::shared_ptr<const WakeSignal> inputInjected_;
};

} // namespace

namespace {

std::vector<std::string_view> offeredInterfaces(const Connection& connection) {
    std::vector<std::string_view> names;
    for (const Global& global : connection.globals()) {
        names.emplace_back(global.interface);
    }
    return names;
}

} // namespace

bool isKWin(const Connection& connection) {
    return kwin::offersKWinGlobals(offeredInterfaces(connection));
}

bool kwinAuthorised(const Connection& connection) {
    return kwin::grantsRestrictedGlobals(offeredInterfaces(connection));
}

std::string kwinUnauthorisedLine() {
    return "KWin has not authorised this program for its screenshot, window and input "
           "interfaces, so the desktop portal serves it, asking the user: " +
           kwin::howToAuthorise(kwin::ownExecutable());
}

std::unique_ptr<Backend> makeKWinBackend(const Connection& connection, const Outputs& outputs,
                                         DiagnosticSink& log) {
    return std::make_unique<KWinBackend>(connection, outputs, log);
}

} // namespace zentu::wayland
