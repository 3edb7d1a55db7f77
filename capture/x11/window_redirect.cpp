#include "capture/x11/window_redirect.h"

#include "capture/x11/x11_error.h"
#include "capture/x11/xcb_reply.h"

#include <cstdlib>
#include <poll.h>
#include <xcb/composite.h>

namespace zentu::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long the client must draw nothing more once every hidden part is drawn: a toolkit that
// paints a background first and its content after sends both within this spell.
constexpr std::chrono::milliseconds quietSpell{10};

void roundTrip(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

Result<std::unique_ptr<WindowRedirect>>
WindowRedirect::start(const Connection& connection, xcb_window_t topLevel, const Rect& bounds,
                      std::int64_t borderWidth, std::vector<Rect> hidden) {
    // The watch comes first, so no drawing done in answer to the exposures is missed.
    Result<std::unique_ptr<DamageWatch>> damage = DamageWatch::create(connection.get(), topLevel);
    if (!damage) {
        return damage.error();
    }
    xcb_composite_redirect_window(connection.get(), topLevel, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    roundTrip(connection.get());
    const Rect origin{bounds.x + borderWidth, bounds.y + borderWidth, 0, 0};
    return std::unique_ptr<WindowRedirect>(new WindowRedirect(
        connection, topLevel, std::move(damage.value()), origin, std::move(hidden)));
}

WindowRedirect::WindowRedirect(const Connection& connection, xcb_window_t topLevel,
                               std::unique_ptr<DamageWatch> damage, Rect origin,
                               std::vector<Rect> hidden)
    : connection_(connection), topLevel_(topLevel), damage_(std::move(damage)), origin_(origin),
      unpainted_(std::move(hidden)) {}

WindowRedirect::~WindowRedirect() {
    damage_.reset();
    xcb_connection_t* c = connection_.get();
    if (!xcb_connection_has_error(c)) {
        // Checked for nothing: a window destroyed meanwhile has lost its redirect already.
        xcb_composite_unredirect_window(c, topLevel_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        roundTrip(c);
        connection_.discardEvents();
    }
}

bool WindowRedirect::takeDamage() {
    bool arrived = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.get())) {
        if (const std::optional<Rect> area = damage_->damagedArea(*event)) {
            arrived = true;
            unpainted_ = subtract(unpainted_, Rect{area->x + origin_.x, area->y + origin_.y,
                                                   area->width, area->height});
        }
        std::free(event);
    }
    return arrived;
}

Status WindowRedirect::awaitRepaint(std::chrono::milliseconds patience) {
    // Nothing was hidden: the server filled the new pixmap from the screen, and there is nothing
    // the client must paint.
    if (unpainted_.empty()) {
        return Done{};
    }
    const Clock::time_point deadline = Clock::now() + patience;
    Clock::time_point lastDamage = Clock::now();
    while (true) {
        if (takeDamage()) {
            lastDamage = Clock::now();
        }
        const Clock::time_point now = Clock::now();
        if (unpainted_.empty() && now - lastDamage >= quietSpell) {
            return Done{};
        }
        if (now >= deadline) {
            if (unpainted_.empty()) {
                return Done{}; // still drawing (an animation): its newest pixels will do
            }
            return x11Error("the window did not paint its covered parts within " +
                            std::to_string(patience.count()) +
                            " ms, so its pixmap would show what covered it");
        }
        if (xcb_connection_has_error(connection_.get())) {
            return lostConnectionError();
        }
        const Clock::time_point wakeAt =
            unpainted_.empty() ? std::min(deadline, lastDamage + quietSpell) : deadline;
        const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
        pollfd descriptor{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(std::max<long long>(waitMs, 1)));
    }
}

} // namespace zentu::x11
