#include "capture/x11/stream/damage_watch.h"

#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <xcb/xfixes.h>

namespace zentu::x11 {

Result<std::unique_ptr<DamageWatch>> DamageWatch::create(xcb_connection_t* connection,
                                                         xcb_drawable_t drawable) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_damage_id);
    if (!extension || !extension->present) {
        return x11Error("the X server has no DAMAGE extension");
    }
    // The server ignores every other DAMAGE request of a client that has not told it which
    // version it speaks.
    Result<XcbPtr<xcb_damage_query_version_reply_t>> version = fetchReply(
        connection, xcb_damage_query_version_reply,
        xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        "DamageQueryVersion");
    if (!version) {
        return version.error();
    }
    const xcb_damage_damage_t damage = xcb_generate_id(connection);
    // Raw rectangles: one event per drawing operation, with its area, and no request needed to
    // re-arm the reports; the stream tests each area against its own rectangle.
    if (Status created =
            checkRequest(connection,
                         xcb_damage_create_checked(connection, damage, drawable,
                                                   XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES),
                         "DamageCreate");
        !created) {
        return created.error();
    }
    return std::unique_ptr<DamageWatch>(
        new DamageWatch(connection, damage, extension->first_event));
}

DamageWatch::~DamageWatch() {
    if (!xcb_connection_has_error(connection_)) {
        xcb_damage_destroy(connection_, damage_);
        xcb_flush(connection_);
    }
}

std::optional<Rect> DamageWatch::damagedArea(const xcb_generic_event_t& event) const {
    // The top bit of the type marks events sent by another client (SendEvent).
    if ((event.response_type & 0x7f) != firstEvent_ + XCB_DAMAGE_NOTIFY) {
        return std::nullopt;
    }
    const auto& notify = reinterpret_cast<const xcb_damage_notify_event_t&>(event);
    return Rect{notify.area.x, notify.area.y, notify.area.width, notify.area.height};
}

void DamageWatch::forgetReported() const {
    xcb_damage_subtract(connection_, damage_, XCB_NONE, XCB_NONE);
}

} // namespace zentu::x11
