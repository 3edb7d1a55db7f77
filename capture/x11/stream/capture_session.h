#pragma once

// What one stream's capture thread holds on the X server: its own connection, a shared-memory
// grabber, a damage object on the root and the list of windows to leave out. Created, used and
// destroyed on that one thread; the members are released in reverse order, the connection last.

#include "capture/common/stream_geometry.h"
#include "capture/common/wake_signal.h"
#include "capture/image.h"
#include "capture/platform.h"
#include "capture/result.h"
#include "capture/x11/connection.h"
#include "capture/x11/exclusion_painter.h"
#include "capture/x11/shm_grabber.h"
#include "capture/x11/stream/damage_watch.h"
#include "capture/x11/stream/excluded_windows.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace zentu::x11 {

// Sleeps until the server sends something on the connection (when `watchServer`), `wake` is
// notified, or the deadline passes; an error when the wait fails or the connection is lost.
Status waitForServerOrWake(const Connection& connection, const WakeSignal& wake,
                           std::optional<std::chrono::steady_clock::time_point> deadline,
                           bool watchServer);

// The X side of one stream, driven by its capture loop.
class CaptureSession {
  public:
    using Clock = std::chrono::steady_clock;

    // Connects to the X server (DISPLAY, read by xcb), checks its pixel layout and sets up the
    // grab, the damage watch (without DAMAGE every frame interval counts as a change) and, when
    // applications are excluded, the window tracking. The content counts as changed, so the first
    // frame is always taken.
    static Result<std::unique_ptr<CaptureSession>> open(const StreamSettings& settings);

    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;
    ~CaptureSession();

    // Grabs the rectangle, repaints the excluded windows' parts with what lies beneath them and
    // composes a new output frame. Damage that arrives from now on counts as a new change.
    Result<std::shared_ptr<Image>> captureFrame();

    // Takes every event the server sent: damage inside the grabbed rectangle marks the content
    // changed, a change of the window structure marks the excluded list stale. Sends whatever
    // requests are queued. An error once the connection is lost.
    Status takeEvents();

    // True when the rectangle changed since the last grab (or no grab was taken yet).
    bool contentChanged() const { return contentChanged_; }
    // True when windows changed since the excluded list was last read.
    bool excludedWindowsStale() const { return excludedWindowsStale_; }

    // Reads the excluded windows again; a change that touches the rectangle marks the content
    // changed.
    void refreshExcludedWindows();

    // Sleeps until the server sends something (when `watchServer`), `wake` is notified, or the
    // deadline passes. Call takeEvents() first: events xcb already read would not wake it.
    Status waitForEvents(const WakeSignal& wake, std::optional<Clock::time_point> deadline,
                         bool watchServer) const;

  private:
    CaptureSession(std::unique_ptr<Connection> connection, const StreamSettings& settings);
    void drainEvents();

    std::unique_ptr<Connection> connection_;
    int screen_;
    xcb_window_t root_;
    StreamGeometry geometry_;
    std::vector<Application> excludedApplications_;
    std::unique_ptr<ShmGrabber> grabber_;
    std::unique_ptr<DamageWatch> damage_;
    std::vector<ExcludedWindow> excludedWindows_;
    // Repaints the excluded windows in the server; made when one first comes near the rectangle.
    std::unique_ptr<ExclusionPainter> exclusionPainter_;
    bool contentChanged_ = true;
    bool excludedWindowsStale_ = false;
    // Windows changed since the painter last read which windows lie where.
    bool sceneStale_ = true;
    bool damageSeen_ = false;
};

} // namespace zentu::x11
