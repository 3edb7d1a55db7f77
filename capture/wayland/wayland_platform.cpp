#include "capture/wayland/wayland_platform.h"

#include "capture/common/scaling.h"
#include "capture/own_window_rule.h"
#include "capture/wayland/connected_desktop.h"
#include "capture/wayland/kwin/kwin_backend.h"
#include "capture/wayland/offered_versions.h"
#include "capture/wayland/wayland_error.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zentu::wayland {

namespace {

// No Wayland protocol lets a client leave chosen windows out of a copy of the screen.
constexpr const char* cannotExcludeNotice = "this compositor cannot leave the host's windows out";

// Wayland has one name per application, the app_id: it is the name and the identifier.
Application applicationOf(const PlacedWindow& window) {
    return Application{window.appId, window.appId};
}

// Every method takes the one lock for its whole run: the command loop and task threads share one
// connection, which libwayland lets only one thread drive at a time here.
class WaylandPlatform final : public Platform {
  public:
    WaylandPlatform(std::unique_ptr<Connection> connection, DiagnosticSink& log,
                    PlatformSettings settings)
        : log_(log), settings_(std::move(settings)),
          desktop_(std::make_unique<ConnectedDesktop>(std::move(connection), log, settings_)),
          backendForWaits_(desktop_->backend.get()) {}

    std::uint32_t mainDisplayId() override {
        const std::lock_guard lock(mutex_);
        if (!refreshOutputs()) {
            return 0;
        }
        for (const Display& display : desktop_->outputs.displays()) {
            if (display.primary) {
                return display.id;
            }
        }
        return 0;
    }

    ContentReply shareableContent() override {
        const std::lock_guard lock(mutex_);
        if (Status refreshed = refreshOutputs(); !refreshed) {
            return {std::nullopt, refreshed.error()};
        }
        ShareableContent content;
        content.displays = desktop_->outputs.displays();
        // Windows matter to a capture only to be left out, which Wayland cannot do; a compositor
        // without a window list still has displays to capture.
        if (Result<std::vector<PlacedWindow>> windows = desktop_->backend->windows(); windows) {
            for (const PlacedWindow& placed : *windows) {
                content.windows.push_back(toWindow(placed));
                const Application application = applicationOf(placed);
                if (std::find(content.applications.begin(), content.applications.end(),
                              application) == content.applications.end()) {
                    content.applications.push_back(application);
                }
            }
        }
        return {std::move(content), std::nullopt};
    }

    // Wayland clients cannot read other windows' contents: nothing to keep.
    void keepWindowContents() override {}

    std::vector<WindowListEntry> onScreenWindowList() override {
        const std::lock_guard lock(mutex_);
        if (Status refreshed = refreshOutputs(); !refreshed) {
            log_.line(refreshed.error().localizedDescription());
            return {};
        }
        Result<std::vector<PlacedWindow>> windows = desktop_->backend->windows();
        if (!windows) {
            log_.line(windows.error().localizedDescription());
            return {};
        }
        std::vector<WindowListEntry> entries;
        // The list goes front to back, as on every platform.
        for (auto placed = windows->rbegin(); placed != windows->rend(); ++placed) {
            const PlacedWindow& window = *placed;
            // The host's own windows stay out of the list, as on X11, where the list leaves out
            // its names; here its app_id names it.
            if (!window.onScreen || isOwnWindow(applicationOf(window))) {
                continue;
            }
            WindowListEntry entry;
            entry.bounds = WindowListEntry::Bounds{static_cast<double>(window.bounds.x),
                                                   static_cast<double>(window.bounds.y),
                                                   static_cast<double>(window.bounds.width),
                                                   static_cast<double>(window.bounds.height)};
            entry.layer = 0;
            entry.ownerName = window.appId;
            entry.title = window.title;
            if (!window.hostId.empty()) {
                entry.id = window.hostId;
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    Result<ImageRef> screenshot(const Display& display, const std::vector<Window>& excluded,
                                std::int64_t width, std::int64_t height) override {
        if (Status size = checkOutputSize(width, height); !size) {
            return size.error();
        }
        const std::lock_guard lock(mutex_);
        if (!excluded.empty()) {
            noticeOnce();
        }
        Result<ImageRef> image = desktop_->backend->grabDisplay(display);
        if (!image) {
            return image;
        }
        if ((*image)->width() == width && (*image)->height() == height) {
            return image;
        }
        Result<std::shared_ptr<Image>> scaled =
            scaleToSize((*image)->view(), static_cast<int>(width), static_cast<int>(height));
        if (!scaled) {
            return scaled.error();
        }
        return ImageRef(std::move(scaled.value()));
    }

    Result<ImageRef> windowImage(const std::string& id, bool withFrame) override {
        const std::lock_guard lock(mutex_);
        if (Status refreshed = refreshOutputs(); !refreshed) {
            return refreshed.error();
        }
        return desktop_->backend->windowImage(id, withFrame);
    }

    Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) override {
        const std::lock_guard lock(mutex_);
        if (!settings.excludedApplications.empty()) {
            noticeOnce();
        }
        return desktop_->backend->createStream(settings, std::move(delegate));
    }

    bool isInputTrusted() override {
        const std::lock_guard lock(mutex_);
        Status permitted = desktop_->backend->inputPermitted();
        if (!permitted) {
            log_.line(permitted.error().localizedDescription());
        }
        return permitted.ok();
    }

    Status postScroll(double x, double y, std::int32_t amount) override {
        const std::lock_guard lock(mutex_);
        if (Status refreshed = refreshOutputs(); !refreshed) {
            return refreshed;
        }
        return desktop_->backend->scroll(x, y, amount);
    }

    Status postHorizontalScroll(double x, double y, std::int32_t amount) override {
        const std::lock_guard lock(mutex_);
        if (Status refreshed = refreshOutputs(); !refreshed) {
            return refreshed;
        }
        return desktop_->backend->scrollHorizontally(x, y, amount);
    }

    Status movePointer(double x, double y) override {
        const std::lock_guard lock(mutex_);
        if (Status refreshed = refreshOutputs(); !refreshed) {
            return refreshed;
        }
        return desktop_->backend->movePointer(x, y);
    }

    CapabilityReport capabilities() override {
        const std::lock_guard lock(mutex_);
        CapabilityReport report = reportOf("wayland", "");
        const Status refreshed = refreshOutputs();
        desktop_->backend->describe(report);
        addOfferedVersions(*desktop_->connection,
                           {"wl_compositor", "wl_shm", "wl_seat", "wl_output",
                            "zxdg_output_manager_v1", kwin::kwin5OutputGlobal,
                            kwin::kwin6OutputGlobal},
                           report);
        report.displayList = capabilityOf(refreshed);
        report.excludeHostWindows = missing(cannotExcludeNotice);
        report.scrollCapture = scrollCaptureFrom(report.streams, report.inputInjection);
        return report;
    }

    void stopWaitingForTheUser() override {
        // Not under the lock: the wait to end may be holding it. Every backend lives as long as
        // the platform, also one replaced after its compositor went away.
        backendForWaits_.load()->stopWaitingForTheUser();
    }

  private:
    // Follows the outputs. Every command starts here, so a compositor that went away since the
    // last one shows here first: its broken connection is then replaced by one to whatever
    // compositor serves WAYLAND_DISPLAY now (a restarted one), and the outputs are read there.
    Status refreshOutputs() {
        Status refreshed = desktop_->outputs.refresh();
        if (refreshed || desktop_->connection->alive()) {
            return refreshed;
        }
        Result<std::unique_ptr<ConnectedDesktop>> fresh = connectDesktop(log_, settings_);
        if (!fresh) {
            return waylandError(
                refreshed.error().localizedDescription() +
                    "; connecting again failed: " + fresh.error().localizedDescription(),
                ErrorKind::displayGone);
        }
        retired_.push_back(std::move(desktop_));
        desktop_ = std::move(fresh.value());
        backendForWaits_.store(desktop_->backend.get());
        return desktop_->outputs.refresh();
    }
    static Window toWindow(const PlacedWindow& placed) {
        Window window;
        window.id = placed.id;
        window.owningApplication = applicationOf(placed);
        window.title = placed.title;
        // Layout coordinates of outputs fit 32 bits.
        window.x = static_cast<std::int32_t>(placed.bounds.x);
        window.y = static_cast<std::int32_t>(placed.bounds.y);
        window.width = static_cast<std::int32_t>(placed.bounds.width);
        window.height = static_cast<std::int32_t>(placed.bounds.height);
        window.onScreen = placed.onScreen;
        return window;
    }

    void noticeOnce() {
        if (!noticed_) {
            noticed_ = true;
            log_.line(cannotExcludeNotice);
        }
    }

    DiagnosticSink& log_;
    const PlatformSettings settings_;
    std::mutex mutex_;
    std::unique_ptr<ConnectedDesktop> desktop_;
    // Desktops whose compositor went away, kept so a backend stays valid for
    // stopWaitingForTheUser, which reads it without the lock. One per compositor that ended.
    std::vector<std::unique_ptr<ConnectedDesktop>> retired_;
    std::atomic<Backend*> backendForWaits_;
    bool noticed_ = false;
};

} // namespace

std::unique_ptr<Connection> connectToNamedCompositor(DiagnosticSink& log) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        // A compositor is named but does not answer (or libwayland-client is missing): X11 then
        // sees only what XWayland shows, or nothing, and the user should know why.
        log.line(connection.error().localizedDescription() + "; capturing through X11");
        return nullptr;
    }
    return std::move(connection.value());
}

std::unique_ptr<Platform> makeWaylandPlatform(std::unique_ptr<Connection> connection,
                                              DiagnosticSink& log,
                                              const PlatformSettings& settings) {
    return std::make_unique<WaylandPlatform>(std::move(connection), log, settings);
}

} // namespace zentu::wayland
