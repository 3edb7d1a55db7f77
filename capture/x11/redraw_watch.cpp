#include "capture/x11/redraw_watch.h"

#include <algorithm>
#include <cstdlib>
#include <poll.h>

namespace zentu::x11 {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

RedrawWatch::RedrawWatch(const Connection& connection, std::vector<ShownPart> parts)
    : c_(connection.get()) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_damage_id);
    if (parts.empty() || !extension || !extension->present) {
        return;
    }
    damageEvent_ = extension->first_event + XCB_DAMAGE_NOTIFY;
    // The server ignores DAMAGE requests of a client that has not told it its version; the reply
    // is not needed, only the order.
    xcb_discard_reply(
        c_,
        xcb_damage_query_version(c_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION).sequence);
    for (const ShownPart& part : parts) {
        const xcb_damage_damage_t damage = xcb_generate_id(c_);
        // Raw rectangles: one event per drawing, with its area. Unchecked: a window destroyed
        // meanwhile reports nothing, and its part stays undrawn.
        xcb_damage_create(c_, damage, part.window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        damages_.push_back(damage);
    }
    for (const ShownPart& part : parts) {
        unpainted_.push_back(part.areas);
    }
    undrawn_ = std::move(parts);
}

RedrawWatch::~RedrawWatch() {
    if (damages_.empty() || xcb_connection_has_error(c_)) {
        return;
    }
    for (const xcb_damage_damage_t damage : damages_) {
        xcb_damage_destroy(c_, damage);
    }
    xcb_flush(c_);
}

void RedrawWatch::markRedirected() {
    if (!damages_.empty()) {
        // Events carry the sequence number of the last request of this connection the server
        // had come to; X sequence numbers on the wire are their low 16 bits.
        marker_ = static_cast<std::uint16_t>(xcb_no_operation(c_).sequence);
        xcb_flush(c_);
    }
}

void RedrawWatch::takeDamage() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        // The top bit of the type marks events sent by another client (SendEvent).
        if ((event->response_type & 0x7f) == damageEvent_) {
            const auto& notify = *reinterpret_cast<const xcb_damage_notify_event_t*>(event);
            const auto watched = std::find(damages_.begin(), damages_.end(), notify.damage);
            const bool serverOwn = static_cast<std::int16_t>(notify.sequence - marker_) < 0;
            if (watched != damages_.end()) {
                const auto index = static_cast<std::size_t>(watched - damages_.begin());
                ShownPart& part = undrawn_[index];
                // Damage is told in the window's own coordinates, inside its border.
                const Rect area{notify.area.x + part.bounds.x + part.border,
                                notify.area.y + part.bounds.y + part.border, notify.area.width,
                                notify.area.height};
                unpainted_[index] = subtract(unpainted_[index], area);
                if (!serverOwn) {
                    part.areas = subtract(part.areas, area);
                }
            }
        }
        std::free(event);
    }
}

std::vector<Rect> RedrawWatch::awaitDrawn(std::chrono::milliseconds patience) {
    const Clock::time_point deadline = Clock::now() + patience;
    const auto allDrawn = [this] {
        return std::all_of(undrawn_.begin(), undrawn_.end(),
                           [](const ShownPart& part) { return part.areas.empty(); });
    };
    if (damages_.empty()) {
        return {};
    }
    xcb_flush(c_);
    while (true) {
        takeDamage();
        const Clock::time_point now = Clock::now();
        if (allDrawn() || now >= deadline || xcb_connection_has_error(c_)) {
            std::vector<Rect> blank;
            for (const std::vector<Rect>& areas : unpainted_) {
                blank.insert(blank.end(), areas.begin(), areas.end());
            }
            return blank;
        }
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd descriptor{xcb_get_file_descriptor(c_), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(std::max<long long>(waitMs, 1)));
    }
}

} // namespace zentu::x11
