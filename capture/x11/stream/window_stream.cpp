/*
 * Streams one window's pixels at a fixed output size by keeping it redirected through Composite
 * and grabbing its pixmap after the server reports drawing or a configure event.
 * createX11WindowStream hands followUntilStopped to the threaded stream as the body to run. Its
 * loop calls takeEvents, which turns X events into flags, and then either grabs or sleeps. The
 * flags link the two halves: changed_ asks for a grab, areaStale_ for a new grab rectangle, and
 * unmapped_ or destroyed_ ends the stream with an error.
 */
#include "capture/x11/stream/window_stream.h"

#include "capture/common/frame_pacing.h"
#include "capture/common/scaling.h"
#include "capture/common/threaded_live_stream.h"
#include "capture/x11/server_resource.h"
#include "capture/x11/stream/capture_session.h"
#include "capture/x11/stream/damage_watch.h"
#include "capture/x11/window_pixels.h"
#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <cstdlib>
#include <xcb/composite.h>

namespace zentu::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// One followed window on the stream's own connection: kept redirected, watched for drawing,
// moves, resizes and its end. Used by the capture thread alone; members go in reverse order,
// the connection last.
class FollowedWindow {
  public:
    // `contentOnly`: the client's pixels without the window manager's frame.
    static Result<std::unique_ptr<FollowedWindow>> open(const std::string& id, bool contentOnly);

    // Takes the server's events: drawing marks the content changed, a resize the size, a
    // destroy or unmap ends the stream.
    Status takeEvents();
    bool changed() const { return changed_; }
    // The window's pixels at width x height.
    Result<std::shared_ptr<Image>> captureFrame(std::int64_t width, std::int64_t height);
    const Connection& connection() const { return *connection_; }

  private:
    FollowedWindow(std::unique_ptr<Connection> connection, std::string id, ClientWindow client,
                   bool contentOnly)
        : connection_(std::move(connection)), id_(std::move(id)), client_(std::move(client)),
          grabber_(connection_->get(), bestGrabMethod(connection_->extensions())),
          contentOnly_(contentOnly) {}
    void take(const xcb_generic_event_t& event);
    // Reads where the grabbed part lies in the pixmap again, after a resize.
    Status refreshArea();
    // Told of an unmap: a window that closes is unmapped first, so the server is asked whether
    // a destroy follows before the stream is ended as hidden.
    void settleUnmap();

    // Must stay the first member: the constructor builds grabber_ from it, and members are
    // initialised in declaration order.
    std::unique_ptr<Connection> connection_;
    std::string id_;
    ClientWindow client_;
    ShmGrabber grabber_;
    std::unique_ptr<WindowRedirect> redirect_;
    std::unique_ptr<DamageWatch> damage_;
    bool contentOnly_;
    // The top-level's outer size, border included (its pixmap's size), and its border.
    Rect size_;
    std::int64_t frameBorder_ = 0;
    // What is grabbed of the pixmap: all of it, or the client's part.
    Rect area_;
    // Starts true and is cleared only by captureFrame, so a change seen before the next grab is
    // due stays pending until that grab.
    bool changed_ = true;
    bool areaStale_ = false;
    bool unmapped_ = false;
    bool destroyed_ = false;
};

Result<std::unique_ptr<FollowedWindow>> FollowedWindow::open(const std::string& id,
                                                             bool contentOnly) {
    Result<std::unique_ptr<Connection>> connection = Connection::open();
    if (!connection) {
        return connection.error();
    }
    if (!(*connection)->pixelFormat()) {
        return (*connection)->pixelFormat().error();
    }
    Result<ClientWindow> client = findShownClient(**connection, id);
    if (!client) {
        return client.error();
    }
    std::unique_ptr<FollowedWindow> followed(
        new FollowedWindow(std::move(connection.value()), id, *client, contentOnly));
    xcb_connection_t* c = followed->connection_->get();
    auto frame =
        fetchReply(c, xcb_get_geometry_reply, xcb_get_geometry(c, client->frame), "GetGeometry");
    if (!frame) {
        return frame.error();
    }
    // Kept at origin 0,0 because grabs are made in the pixmap's own coordinates; where the window
    // stands on the screen plays no part.
    followed->size_ = Rect{0, 0, client->bounds.width, client->bounds.height};
    followed->frameBorder_ = (*frame)->border_width;
    if (Status area = followed->refreshArea(); !area) {
        return area.error();
    }
    // StructureNotify reports configure, unmap and destroy of the very window it is selected on.
    // Both windows are watched, since a window manager's frame and the client inside it can be
    // resized, unmapped or destroyed separately.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, client->frame, XCB_CW_EVENT_MASK, &mask);
    xcb_change_window_attributes(c, client->client, XCB_CW_EVENT_MASK, &mask);
    // The redirect has to be in place before the first captureFrame: Composite names a pixmap only
    // for a redirected window.
    Result<std::unique_ptr<WindowRedirect>> redirect =
        holdRedirected(*followed->connection_, *client, (*frame)->border_width);
    if (!redirect) {
        return x11Error("window " + id + ": " + redirect.error().localizedDescription());
    }
    followed->redirect_ = std::move(redirect.value());
    Result<std::unique_ptr<DamageWatch>> damage = DamageWatch::create(c, client->frame);
    // Without a damage object the window cannot be followed, as no other event handled in take()
    // reports drawing, so opening fails here.
    if (!damage) {
        return damage.error();
    }
    followed->damage_ = std::move(damage.value());
    return followed;
}

// Only records what happened, so that takeEvents and settleUnmap can share it and the outcome is
// decided once the queue is empty. Damage anywhere in the frame counts, even outside area_.
void FollowedWindow::take(const xcb_generic_event_t& event) {
    if (damage_ && damage_->damagedArea(event)) {
        changed_ = true;
        return;
    }
    // Masking off the top bit treats events sent with SendEvent like the server's own. Errors of
    // unchecked requests have type 0 and fall through to the default.
    switch (event.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (configure.window == client_.frame) {
            frameBorder_ = configure.border_width;
            // X gives width and height without the border, while the pixmap includes it on both
            // sides: 800x600 with a border of 2 becomes 804x604.
            size_ =
                Rect{0, 0, configure.width + 2 * frameBorder_, configure.height + 2 * frameBorder_};
        }
        // Also set for the client's own configure event, which leaves size_ alone but may shift or
        // resize the client's part within the frame.
        areaStale_ = true;
        changed_ = true;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        destroyed_ = true;
        break;
    case XCB_UNMAP_NOTIFY:
        unmapped_ = true;
        break;
    default:
        break;
    }
}

void FollowedWindow::settleUnmap() {
    xcb_connection_t* c = connection_->get();
    // The reply's content is unused; the round trip is the point. The server sends events and
    // replies in order, so a destroy it had already reported is in xcb's queue once this returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        take(*event);
    }
}

Status FollowedWindow::refreshArea() {
    // Cleared before the read, so a failed read is not repeated until another configure event
    // arrives.
    areaStale_ = false;
    if (!contentOnly_ || client_.client == client_.frame) {
        area_ = size_;
        return Done{};
    }
    Result<Rect> area = clientArea(connection_->get(), client_, frameBorder_);
    if (!area) {
        return area.error();
    }
    area_ = *area;
    return Done{};
}

Status FollowedWindow::takeEvents() {
    xcb_flush(connection_->get());
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_->get())}) {
        take(*event);
    }
    if (unmapped_ && !destroyed_) {
        settleUnmap();
    }
    // Tested before unmapped_, because a closing window usually sets both flags and should be
    // reported as closed, not hidden.
    if (destroyed_) {
        return x11Error("the window " + id_ + " closed");
    }
    if (unmapped_) {
        return x11Error("the window " + id_ +
                        " was hidden (minimised, or moved to another desktop)");
    }
    if (areaStale_) {
        // A window gone between the resize and this read closes the stream at the next events.
        (void)refreshArea();
    }
    if (changed_ && damage_) {
        damage_->forgetReported();
    }
    return connection_->alive();
}

Result<std::shared_ptr<Image>> FollowedWindow::captureFrame(std::int64_t width,
                                                            std::int64_t height) {
    // Cleared before the grab: drawing that happens during it sets the flag again at the next
    // takeEvents and is not lost.
    changed_ = false;
    xcb_connection_t* c = connection_->get();
    // Named afresh each frame: a resize gives the window a new pixmap.
    const OwnedPixmap pixmap(c, xcb_generate_id(c));
    xcb_composite_name_window_pixmap(c, client_.frame, pixmap.get());
    Result<ImageView> rows = grabber_.grab(pixmap.get(), area_);
    if (!rows) {
        return rows.error();
    }
    return scaleToSize(*rows, static_cast<int>(width), static_cast<int>(height));
}

// Failures up to the first frame are reported through settleStart and return none; later ones are
// returned as the error that ended the stream. Needs settings.windowId to be set, as it is
// dereferenced unchecked.
std::optional<Error> followUntilStopped(const std::stop_token& stop, StreamState& state,
                                        const WakeSignal& wake) {
    const StreamSettings& settings = state.settings();
    Result<std::unique_ptr<FollowedWindow>> window =
        FollowedWindow::open(*settings.windowId, settings.windowContentOnly);
    Result<std::shared_ptr<Image>> first =
        window ? (*window)->captureFrame(settings.width, settings.height)
               : Result<std::shared_ptr<Image>>(window.error());
    if (!first) {
        state.settleStart(first.error());
        return std::nullopt;
    }
    state.deliver(std::move(first.value()));
    state.settleStart(std::nullopt);
    const Clock::duration interval = frameInterval(settings.minimumFrameIntervalSeconds);
    Clock::time_point nextGrab = Clock::now() + interval;
    while (!stop.stop_requested()) {
        if (Status taken = (*window)->takeEvents(); !taken) {
            return taken.error();
        }
        const Clock::time_point now = Clock::now();
        if ((*window)->changed() && now >= nextGrab) {
            // Uses the time taken before the grab, so the grab's own duration counts as part of
            // the interval.
            nextGrab = nextFrameTime(nextGrab, now, interval);
            Result<std::shared_ptr<Image>> frame =
                (*window)->captureFrame(settings.width, settings.height);
            if (!frame) {
                return frame.error();
            }
            state.deliver(std::move(frame.value()));
            // Back to takeEvents before any sleep: the grab may have made xcb read events into its
            // queue, where poll() would not see them.
            continue;
        }
        // With a change pending, sleeps until nextGrab and ignores the server, so further drawing
        // causes no wake-ups. With an interval of 100 ms and a grab at 0, drawing at 30 ms wakes
        // the loop, which then sleeps until 100 ms and grabs once. With nothing pending there is
        // no deadline, and a server event or the wake signal ends the sleep.
        const std::optional<Clock::time_point> deadline =
            (*window)->changed() ? std::optional(nextGrab) : std::nullopt;
        if (Status waited =
                waitForServerOrWake((*window)->connection(), wake, deadline, !(*window)->changed());
            !waited) {
            return waited.error();
        }
    }
    return std::nullopt;
}

} // namespace

Result<std::shared_ptr<LiveStream>> createX11WindowStream(const StreamSettings& settings,
                                                          std::shared_ptr<StreamOutput> delegate) {
    return createThreadedLiveStream(settings, std::move(delegate), followUntilStopped);
}

} // namespace zentu::x11
