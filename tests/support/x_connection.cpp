/*
 * Talks to an X server over one XCB connection, so that tests can read the screen, move and click
 * the pointer, and wait for a state to come about. XCB queues requests; a method that needs an
 * answer waits for its reply, while moving and clicking end with sync(), after which the server
 * has handled them. The waiting methods check their condition in a loop against a steady-clock
 * deadline. Two of them take events from the connection's one queue, so an event read by one is
 * gone for the other.
 */
#include "tests/support/x_connection.h"

#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <thread>
#include <xcb/xtest.h>

namespace zentu::test {

namespace {

// XCB allocates replies and events with malloc and leaves them to the caller, so they must be
// freed with std::free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XReply = std::unique_ptr<T, FreeDeleter>;

} // namespace

// Touching edges are inside: {0, 0, 100, 100} contains itself and {90, 90, 10, 10}, as 90 + 10 =
// 100, but not {91, 90, 10, 10}.
bool RootRect::contains(const RootRect& other) const {
    return other.x >= x && other.y >= y && other.x + other.width <= x + width &&
           other.y + other.height <= y + height;
}

// xcb_connect returns an object even when it fails, so the error check, not a null test, tells; it
// must come before the setup is read.
XConnection::XConnection(const std::string& display) {
    int screenNumber = 0;
    connection_.reset(xcb_connect(display.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection_.get())) {
        throw std::runtime_error("cannot connect to X display " + display);
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
    // The number comes from the display name: ":1" stays at the first screen, ":1.1" steps on
    // once.
    for (int i = 0; i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
}

RootPoint XConnection::pointer() {
    XReply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(get(), xcb_query_pointer(get(), root_), nullptr));
    if (!reply) {
        throw std::runtime_error("QueryPointer failed");
    }
    return {reply->root_x, reply->root_y};
}

// Without a source window the move does not depend on where the pointer is, and root_ as the
// destination makes the coordinates absolute.
void XConnection::warpPointer(RootPoint to) {
    xcb_warp_pointer(get(), XCB_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(to.x),
                     static_cast<std::int16_t>(to.y));
    sync();
}

// XTEST input reaches clients as if from a device, not marked as sent by another client. The
// motion comes first so that the clicks land at the point; with clicks at 0 the pointer just
// moves.
void XConnection::clickButton(RootPoint at, std::uint8_t button, int clicks) {
    xcb_test_fake_input(get(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y), 0);
    for (int click = 0; click < clicks; ++click) {
        xcb_test_fake_input(get(), XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(get(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    sync();
}

// The geometry's position is relative to the parent, which may be a window manager's frame, so the
// window's own origin is translated to the root instead. Gives none when the window does not
// exist.
std::optional<RootRect> XConnection::windowRect(xcb_window_t window) {
    // Both requests go out before either reply is awaited, which saves a round trip.
    const auto geometryCookie = xcb_get_geometry(get(), window);
    const auto translateCookie = xcb_translate_coordinates(get(), window, root_, 0, 0);
    XReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(get(), geometryCookie, nullptr));
    XReply<xcb_translate_coordinates_reply_t> translated(
        xcb_translate_coordinates_reply(get(), translateCookie, nullptr));
    if (!geometry || !translated) {
        return std::nullopt;
    }
    return RootRect{translated->dst_x, translated->dst_y, geometry->width, geometry->height};
}

// The 0 lets the server create an atom for a name it does not know, so XCB_ATOM_NONE here means
// that the request failed.
xcb_atom_t XConnection::atom(const std::string& name) {
    XReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        get(), xcb_intern_atom(get(), 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The server answers with type none for a property that is not set, so one that is set but empty
// still counts.
bool XConnection::rootHasProperty(const std::string& name) {
    XReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        get(), xcb_get_property(get(), 0, root_, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr));
    return reply && reply->type != XCB_NONE;
}

bool XConnection::waitForRootProperty(const std::string& name, std::chrono::milliseconds timeout) {
    // Ask for property changes first, then look: a change between the two is not missed.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(get(), root_, XCB_CW_EVENT_MASK, &mask);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!rootHasProperty(name)) {
        // The events serve as a wake-up and their content is dropped; the loop's condition asks
        // the server anew.
        while (XReply<xcb_generic_event_t> event{xcb_poll_for_event(get())}) {
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // The property is looked up again before this check, so one set during the last wait still
        // counts, and a timeout of 0 allows one look.
        if (left <= 0 || xcb_connection_has_error(get())) {
            return false;
        }
        pollfd fd{xcb_get_file_descriptor(get()), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
    return true;
}

// Bytes 33 22 11 (hex) in memory give 0x112233. A point outside the screen gives none, as the
// server refuses the request.
std::optional<std::uint32_t> XConnection::rootPixel(RootPoint at) {
    XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        get(),
        xcb_get_image(get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(at.x),
                      static_cast<std::int16_t>(at.y), 1, 1, ~0u),
        nullptr));
    if (!reply || xcb_get_image_data_length(reply.get()) < 4) {
        return std::nullopt;
    }
    // One pixel of a 24-bit TrueColor root: B, G, R, X in memory.
    const std::uint8_t* bytes = xcb_get_image_data(reply.get());
    return static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 |
           bytes[0];
}

std::optional<DecodedImage> XConnection::rootPicture(RootRect rect) {
    XReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        get(),
        xcb_get_image(get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(rect.x),
                      static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
                      static_cast<std::uint16_t>(rect.height), ~0u),
        nullptr));
    const std::size_t pixels = static_cast<std::size_t>(rect.width) * rect.height;
    // 600 x 400 is 240000 pixels and needs 960000 bytes; a shorter reply gives none, which keeps
    // the loop below within the data.
    if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < pixels * 4) {
        return std::nullopt;
    }
    // A 24-bit TrueColor root holds B, G, R, X in memory, rows without padding.
    const std::uint8_t* bytes = xcb_get_image_data(reply.get());
    DecodedImage picture{rect.width, rect.height, std::vector<std::uint8_t>(pixels * 4)};
    for (std::size_t i = 0; i < pixels; ++i) {
        picture.rgba[i * 4] = bytes[i * 4 + 2];
        picture.rgba[i * 4 + 1] = bytes[i * 4 + 1];
        picture.rgba[i * 4 + 2] = bytes[i * 4];
        // The fourth byte from the server carries no alpha, so the picture is made opaque.
        picture.rgba[i * 4 + 3] = 0xFF;
    }
    return picture;
}

// A failed read counts as unchanged and is tried again until the deadline. The pixel is compared
// as 0xRRGGBB, so `before` must have a zero top byte, as rootPixel() gives it.
bool XConnection::waitForRootPixelChange(RootPoint at, std::uint32_t before,
                                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (rootPixel(at).value_or(before) == before) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool XConnection::selectionHasOwner(const std::string& name) {
    XReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(get(), xcb_get_selection_owner(get(), atom(name)), nullptr));
    return reply && reply->owner != XCB_NONE;
}

// Recognises a window manager by its effect: a mapped probe window is put into a frame, away from
// the root. One that does not reparent windows gives false once the time is up.
bool XConnection::probeWindowIsManaged(std::chrono::milliseconds timeout) {
    const xcb_window_t probe = xcb_generate_id(get());
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(get(), XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 120, 120, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &mask);
    xcb_map_window(get(), probe);
    // Without the flush the requests could still sit in XCB's buffer while poll() waits for their
    // events.
    xcb_flush(get());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool reparented = false;
    while (!reparented && !xcb_connection_has_error(get())) {
        while (XReply<xcb_generic_event_t> event{xcb_poll_for_event(get())}) {
            // The top bit marks events sent by another client; it is masked off to leave the type.
            if ((event->response_type & 0x7F) == XCB_REPARENT_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_reparent_notify_event_t*>(event.get());
                reparented = reparented || (notify->window == probe && notify->parent != root_);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (reparented || left <= 0) {
            break;
        }
        pollfd fd{xcb_get_file_descriptor(get()), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left));
    }
    xcb_destroy_window(get(), probe);
    sync();
    return reparented;
}

// The answer itself does not matter: the server handles a connection's requests in order, so once
// this reply is here the earlier ones have been handled. A null reply from a broken connection is
// fine for std::free.
void XConnection::sync() {
    std::free(xcb_get_input_focus_reply(get(), xcb_get_input_focus(get()), nullptr));
}

} // namespace zentu::test
