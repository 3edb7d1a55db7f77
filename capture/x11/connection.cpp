#include "capture/x11/connection.h"

#include "capture/x11/pixel_format.h"
#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <mutex>
#include <optional>
#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xtest.h>

namespace zentu::x11 {

namespace {

// An extension's name and its "major.minor" version from its version reply, for the report.
template <class Reply>
std::pair<std::string, std::string> versionOf(const char* name, const Reply& reply) {
    return {name, std::to_string(reply.major_version) + "." + std::to_string(reply.minor_version)};
}

// The version requests sent, one for each extension the server has.
struct VersionRequests {
    std::optional<xcb_randr_query_version_cookie_t> randr;
    std::optional<xcb_shm_query_version_cookie_t> shm;
    std::optional<xcb_test_get_version_cookie_t> xtest;
    std::optional<xcb_composite_query_version_cookie_t> composite;
};

// Learns which extensions the server has and asks each one's version, without waiting for any
// version.
VersionRequests requestVersions(xcb_connection_t* connection) {
    // Prefetching lets the QueryExtension requests of all four travel together.
    xcb_prefetch_extension_data(connection, &xcb_randr_id);
    xcb_prefetch_extension_data(connection, &xcb_shm_id);
    xcb_prefetch_extension_data(connection, &xcb_test_id);
    xcb_prefetch_extension_data(connection, &xcb_composite_id);
    const auto present = [&](xcb_extension_t* extension) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
        return data && data->present;
    };
    VersionRequests requests;
    if (present(&xcb_randr_id)) {
        requests.randr = xcb_randr_query_version(connection, 1, 5);
    }
    if (present(&xcb_shm_id)) {
        requests.shm = xcb_shm_query_version(connection);
    }
    if (present(&xcb_test_id)) {
        requests.xtest = xcb_test_get_version(connection, 2, 2);
    }
    if (present(&xcb_composite_id)) {
        requests.composite = xcb_composite_query_version(connection, 0, 4);
    }
    return requests;
}

// What the version replies say the program may use.
Extensions readVersions(xcb_connection_t* connection, const VersionRequests& requests) {
    Extensions extensions;
    if (requests.randr) {
        if (auto reply = replyOrNull(connection, xcb_randr_query_version_reply, *requests.randr)) {
            const auto version = reply->major_version * 100 + reply->minor_version;
            extensions.versions.push_back(versionOf("RANDR", *reply));
            extensions.randr = version >= 102;
            extensions.randrMonitors = version >= 105;
        }
    }
    if (requests.shm) {
        if (auto reply = replyOrNull(connection, xcb_shm_query_version_reply, *requests.shm)) {
            extensions.shm = true;
            extensions.versions.push_back(versionOf("MIT-SHM", *reply));
            extensions.shmFd = (reply->major_version > 1 ||
                                (reply->major_version == 1 && reply->minor_version >= 2));
        }
    }
    if (requests.xtest) {
        if (auto reply = replyOrNull(connection, xcb_test_get_version_reply, *requests.xtest)) {
            extensions.xtest = true;
            extensions.versions.push_back(versionOf("XTEST", *reply));
        }
    }
    if (requests.composite) {
        if (auto reply =
                replyOrNull(connection, xcb_composite_query_version_reply, *requests.composite)) {
            extensions.versions.push_back(versionOf("Composite", *reply));
            extensions.composite = reply->major_version > 0 || reply->minor_version >= 2;
        }
    }
    return extensions;
}

// Asks every extension's version with one round trip.
Extensions queryExtensions(xcb_connection_t* connection) {
    return readVersions(connection, requestVersions(connection));
}

} // namespace

Result<std::unique_ptr<Connection>> Connection::open() {
    int defaultScreen = 0;
    xcb_connection_t* raw = nullptr;
    {
        // xcb_connect reads the authority file through libXau, whose XauFileName fills a static
        // buffer: two threads connecting at once (a stream starting while another stops) race on
        // it. One lock around the connect, for the whole process, serialises them.
        static std::mutex connectMutex;
        const std::lock_guard<std::mutex> hold(connectMutex);
        raw = xcb_connect(nullptr, &defaultScreen);
    }
    // xcb_connect never returns null: a failed connection is an object in an error state that
    // still has to be disconnected.
    if (xcb_connection_has_error(raw)) {
        xcb_disconnect(raw);
        return x11Error("cannot open X display (is DISPLAY set and the X server running?)",
                        ErrorKind::displayGone);
    }
    // From here on the unique_ptr owns the connection, so the early returns below disconnect
    // through the destructor.
    std::unique_ptr<Connection> connection(new Connection(raw, defaultScreen));
    // The number comes from the display name: ":0.2" on a server with two screens gives 2, which
    // is out of range.
    if (connection->screens_.empty() ||
        defaultScreen >= static_cast<int>(connection->screens_.size())) {
        return x11Error("the X display has no screen " + std::to_string(defaultScreen));
    }
    // The constructor cannot return an error, so a connection lost during its queries is caught
    // here.
    if (Status alive = connection->alive(); !alive) {
        return alive.error();
    }
    return connection;
}

Connection::Connection(xcb_connection_t* connection, int defaultScreen)
    : connection_(connection), defaultScreen_(defaultScreen) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
        screens_.push_back(screens.data);
    }
    pixelFormat_ = checkPixelFormat(readServerPixelFormat(*setup));
    // The atoms go out with the extension queries: their replies come in the same round trip.
    const AtomRequests atoms = requestAtoms(connection_);
    extensions_ = queryExtensions(connection_);
    atoms_ = takeAtoms(connection_, atoms);
}

Connection::~Connection() {
    xcb_disconnect(connection_);
}

Status Connection::alive() const {
    // This reads a state xcb has already recorded and sends nothing, so success means only that no
    // failure has been noticed yet.
    if (xcb_connection_has_error(connection_)) {
        return lostConnectionError();
    }
    return Done{};
}

// Polling never blocks: the loop ends once no event is waiting. Errors from unchecked requests
// arrive in the same queue and are dropped too.
void Connection::discardEvents() const {
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
    }
}

Status Connection::checkCapturable(const Display& display) const {
    if (!pixelFormat_) {
        return pixelFormat_;
    }
    if (display.screen < 0 || display.screen >= static_cast<int>(screens_.size())) {
        return x11Error("display " + std::to_string(display.id) + " is on screen " +
                        std::to_string(display.screen) + ", which does not exist");
    }
    return Done{};
}

} // namespace zentu::x11
