#include "capture/x11/stream/capture_session.h"

#include "capture/common/frame_composer.h"
#include "capture/x11/client_windows.h"
#include "capture/x11/exclusion_painter.h"
#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>

namespace zentu::x11 {

Result<std::unique_ptr<CaptureSession>> CaptureSession::open(const StreamSettings& settings) {
    if (Status checked = checkStreamSettings(settings); !checked) {
        return checked.error();
    }
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    if (Status capturable = (*connection)->checkCapturable(settings.display); !capturable) {
        return capturable.error();
    }
    std::unique_ptr<CaptureSession> session(
        new CaptureSession(std::move(connection.value()), settings));
    xcb_connection_t* c = session->connection_->get();

    Result<std::unique_ptr<DamageWatch>> damage = DamageWatch::create(c, session->root_);
    if (damage) {
        session->damage_ = std::move(damage.value());
    } else if (Status alive = session->connection_->alive(); !alive) {
        return alive.error();
    }
    // Without DAMAGE (a server built without it) nothing tells when the screen changed: the
    // stream then grabs once per frame interval.
    if (!session->excludedApplications_.empty()) {
        // Windows that appear, vanish, move or restack show as events on the root: the list of
        // excluded windows is read again after them, not on every frame.
        const std::uint32_t mask =
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, session->root_, XCB_CW_EVENT_MASK, &mask);
        // The repaint takes what lies beneath an excluded window from the Composite pixmaps of
        // the windows there, which only this redirect keeps filled while the stream runs.
        redirectTopLevelWindows(*session->connection_);
        session->refreshExcludedWindows();
    }
    // The damage object reports the whole screen once when it is created; that is not a change
    // after the first frame.
    if (Status taken = session->takeEvents(); !taken) {
        return taken.error();
    }
    session->contentChanged_ = true;
    session->excludedWindowsStale_ = false;
    return session;
}

CaptureSession::CaptureSession(std::unique_ptr<Connection> connection,
                               const StreamSettings& settings)
    : connection_(std::move(connection)), screen_(settings.display.screen),
      excludedApplications_(settings.excludedApplications) {
    const xcb_screen_t& screen = *connection_->screens()[static_cast<std::size_t>(screen_)];
    root_ = screen.root;
    geometry_ = planStreamGeometry(settings, screen.width_in_pixels, screen.height_in_pixels);
    grabber_ =
        std::make_unique<ShmGrabber>(connection_->get(), bestGrabMethod(connection_->extensions()));
}

CaptureSession::~CaptureSession() {
    // Server-side objects go before the connection that owns them.
    exclusionPainter_.reset();
    damage_.reset();
    grabber_.reset();
}

Result<std::shared_ptr<Image>> CaptureSession::captureFrame() {
    contentChanged_ = !damage_;
    if (!geometry_.grabbed) {
        return composeFrame(std::nullopt, geometry_);
    }
    const Rect& grabbed = *geometry_.grabbed;
    // Where a left-out window or its shadow comes near the rectangle, the server composes the
    // frame without them in a pixmap, and that is grabbed instead of the root.
    GrabSource source{root_, grabbed};
    if (anyOverlaps(excludedWindows_, grabbed)) {
        if (!exclusionPainter_) {
            exclusionPainter_ = std::make_unique<ExclusionPainter>(*connection_, screen_);
            sceneStale_ = true;
        }
        if (sceneStale_) {
            exclusionPainter_->readScene(clientsOf(excludedWindows_));
            sceneStale_ = false;
        }
        source = exclusionPainter_->compose(grabbed);
    }
    Result<ImageView> rows = grabber_->grab(source.drawable, source.area);
    if (!rows) {
        return rows.error();
    }
    return composeFrame(*rows, geometry_);
}

void CaptureSession::drainEvents() {
    xcb_connection_t* c = connection_->get();
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if (const std::optional<Rect> area =
                damage_ ? damage_->damagedArea(*event) : std::nullopt) {
            damageSeen_ = true;
            if (geometry_.grabbed && intersect(*area, *geometry_.grabbed)) {
                contentChanged_ = true;
            }
            continue;
        }
        // Type 0 is an error of an unchecked request (a window that vanished mid-repaint):
        // nothing to act on.
        if ((event->response_type & 0x7f) != 0 && !excludedApplications_.empty()) {
            excludedWindowsStale_ = true;
            sceneStale_ = true;
        }
    }
}

Status CaptureSession::takeEvents() {
    drainEvents();
    if (damageSeen_ && damage_) {
        damage_->forgetReported();
        damageSeen_ = false;
    }
    // Flushing may read what arrived meanwhile into xcb's queue, where poll() cannot see it.
    xcb_flush(connection_->get());
    drainEvents();
    return connection_->alive();
}

void CaptureSession::refreshExcludedWindows() {
    excludedWindowsStale_ = false;
    std::vector<ExcludedWindow> fresh =
        selectExcludedWindows(listClientWindows(*connection_, screen_), excludedApplications_);
    if (fresh == excludedWindows_) {
        return;
    }
    sceneStale_ = true;
    if (geometry_.grabbed && (anyOverlaps(fresh, *geometry_.grabbed) ||
                              anyOverlaps(excludedWindows_, *geometry_.grabbed))) {
        contentChanged_ = true;
    }
    excludedWindows_ = std::move(fresh);
}

Status CaptureSession::waitForEvents(const WakeSignal& wake,
                                     std::optional<Clock::time_point> deadline,
                                     bool watchServer) const {
    return waitForServerOrWake(*connection_, wake, deadline, watchServer);
}

Status waitForServerOrWake(const Connection& connection, const WakeSignal& wake,
                           std::optional<std::chrono::steady_clock::time_point> deadline,
                           bool watchServer) {
    using Clock = std::chrono::steady_clock;
    pollfd watched[2] = {{wake.fd(), POLLIN, 0},
                         {xcb_get_file_descriptor(connection.get()), POLLIN, 0}};
    timespec timeout{};
    if (deadline) {
        const auto left = std::max(*deadline - Clock::now(), Clock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
    }
    const nfds_t count = watchServer ? 2 : 1;
    if (ppoll(watched, count, deadline ? &timeout : nullptr, nullptr) < 0 && errno != EINTR) {
        return x11Error(std::string("waiting for the X server failed: ") + std::strerror(errno));
    }
    return connection.alive();
}

} // namespace zentu::x11
