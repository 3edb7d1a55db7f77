#include "capture/x11/displays.h"

#include "capture/common/display_ids.h"
#include "capture/x11/display_ids.h"
#include "capture/x11/xcb_reply.h"

#include <algorithm>
#include <string>
#include <xcb/randr.h>

namespace zentu::x11 {

namespace {

using MonitorsReply = XcbPtr<xcb_randr_get_monitors_reply_t>;

// The name of an atom, or "" when the server does not know it.
std::string atomName(xcb_connection_t* connection, xcb_get_atom_name_cookie_t cookie) {
    auto reply = replyOrNull(connection, xcb_get_atom_name_reply, cookie);
    if (!reply) {
        return {};
    }
    // The name in the reply is not null-terminated, so its length must be passed along.
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

// Asks for the name of every monitor of every screen, all before any answer is read.
std::vector<std::vector<xcb_get_atom_name_cookie_t>>
requestMonitorNames(xcb_connection_t* c, const std::vector<MonitorsReply>& replies) {
    std::vector<std::vector<xcb_get_atom_name_cookie_t>> nameCookies(replies.size());
    for (std::size_t index = 0; index < replies.size(); ++index) {
        if (!replies[index]) {
            continue;
        }
        for (auto monitors = xcb_randr_get_monitors_monitors_iterator(replies[index].get());
             monitors.rem; xcb_randr_monitor_info_next(&monitors)) {
            nameCookies[index].push_back(xcb_get_atom_name(c, monitors.data->name));
        }
    }
    return nameCookies;
}

// A monitor of a screen as a display, without its name; its id comes from its first output.
Display monitorDisplay(const xcb_randr_monitor_info_t& monitor, int screen) {
    Display display;
    display.screen = screen;
    display.x = monitor.x;
    display.y = monitor.y;
    display.width = monitor.width;
    display.height = monitor.height;
    display.primary = monitor.primary != 0;
    const int outputCount = xcb_randr_monitor_info_outputs_length(&monitor);
    display.id = outputCount > 0 ? displayIdForOutput(xcb_randr_monitor_info_outputs(&monitor)[0])
                                 : displayIdForOutputlessMonitor(monitor.name);
    return display;
}

// RandR 1.5 monitors of every screen: one round trip for the monitors, one for their names.
std::vector<std::vector<Display>> readMonitors(const Connection& connection) {
    xcb_connection_t* c = connection.get();
    const auto& screens = connection.screens();
    std::vector<std::vector<Display>> perScreen(screens.size());
    if (!connection.extensions().randrMonitors) {
        return perScreen;
    }
    std::vector<xcb_randr_get_monitors_cookie_t> cookies;
    for (xcb_screen_t* screen : screens) {
        cookies.push_back(xcb_randr_get_monitors(c, screen->root, 1));
    }
    std::vector<MonitorsReply> replies;
    for (const auto& cookie : cookies) {
        replies.push_back(replyOrNull(c, xcb_randr_get_monitors_reply, cookie));
    }
    const std::vector<std::vector<xcb_get_atom_name_cookie_t>> nameCookies =
        requestMonitorNames(c, replies);
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (!replies[index]) {
            continue;
        }
        std::size_t position = 0;
        for (auto monitors = xcb_randr_get_monitors_monitors_iterator(replies[index].get());
             monitors.rem; xcb_randr_monitor_info_next(&monitors), ++position) {
            Display display = monitorDisplay(*monitors.data, static_cast<int>(index));
            display.name = atomName(c, nameCookies[index][position]);
            if (display.width > 0 && display.height > 0) {
                perScreen[index].push_back(display);
            }
        }
    }
    return perScreen;
}

// Xvfb and Xorg give each X screen a monitor of the same name ("screen"): where one name is found
// on more than one screen, each such display gets its screen's number after it ("screen 1"), so
// that a host can tell them apart.
void nameScreensApart(std::vector<Display>& displays) {
    std::vector<std::string> shared;
    for (const Display& display : displays) {
        for (const Display& other : displays) {
            if (other.screen != display.screen && other.name == display.name) {
                shared.push_back(display.name);
            }
        }
    }
    for (Display& display : displays) {
        if (std::find(shared.begin(), shared.end(), display.name) != shared.end()) {
            display.name += " " + std::to_string(display.screen);
        }
    }
}

} // namespace

namespace {

// A CRTC asked about, of a screen that had no monitor, with its screen's primary output.
struct PendingCrtc {
    std::size_t screen;
    xcb_randr_crtc_t crtc;
    xcb_randr_get_crtc_info_cookie_t cookie;
    xcb_randr_output_t primaryOutput;
};

// Asks for every CRTC of every screen that has no display yet: the screens' resources and
// primary outputs in one round trip, then every CRTC's info sent before any is read.
std::vector<PendingCrtc> requestCrtcs(const Connection& connection,
                                      const std::vector<std::vector<Display>>& perScreen) {
    xcb_connection_t* c = connection.get();
    const auto& screens = connection.screens();
    std::vector<std::size_t> wanted;
    std::vector<xcb_randr_get_screen_resources_current_cookie_t> resourceCookies;
    std::vector<xcb_randr_get_output_primary_cookie_t> primaryCookies;
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (perScreen[index].empty()) {
            wanted.push_back(index);
            resourceCookies.push_back(
                xcb_randr_get_screen_resources_current(c, screens[index]->root));
            primaryCookies.push_back(xcb_randr_get_output_primary(c, screens[index]->root));
        }
    }
    std::vector<PendingCrtc> pending;
    for (std::size_t slot = 0; slot < wanted.size(); ++slot) {
        auto resources =
            replyOrNull(c, xcb_randr_get_screen_resources_current_reply, resourceCookies[slot]);
        auto primary = replyOrNull(c, xcb_randr_get_output_primary_reply, primaryCookies[slot]);
        if (!resources) {
            continue;
        }
        const xcb_randr_crtc_t* crtcs =
            xcb_randr_get_screen_resources_current_crtcs(resources.get());
        const int count = xcb_randr_get_screen_resources_current_crtcs_length(resources.get());
        for (int index = 0; index < count; ++index) {
            pending.push_back(
                {wanted[slot], crtcs[index],
                 xcb_randr_get_crtc_info(c, crtcs[index], resources->config_timestamp),
                 primary ? primary->output : xcb_randr_output_t{XCB_NONE}});
        }
    }
    return pending;
}

// An active CRTC as the `position`-th display of its screen; its id comes from its first output.
Display crtcDisplay(const xcb_randr_get_crtc_info_reply_t& info, const PendingCrtc& entry,
                    std::size_t position) {
    const xcb_randr_output_t* outputs = xcb_randr_get_crtc_info_outputs(&info);
    const int outputCount = xcb_randr_get_crtc_info_outputs_length(&info);
    Display display;
    display.screen = static_cast<int>(entry.screen);
    display.name = "screen-" + std::to_string(entry.screen) + "-crtc-" + std::to_string(position);
    display.x = info.x;
    display.y = info.y;
    display.width = info.width;
    display.height = info.height;
    display.id = outputCount > 0 ? displayIdForOutput(outputs[0]) : displayIdForCrtc(entry.crtc);
    for (int index = 0; index < outputCount; ++index) {
        display.primary = display.primary || outputs[index] == entry.primaryOutput;
    }
    return display;
}

} // namespace

void addCrtcDisplays(const Connection& connection, std::vector<std::vector<Display>>& perScreen) {
    if (!connection.extensions().randr) {
        return;
    }
    for (const PendingCrtc& entry : requestCrtcs(connection, perScreen)) {
        auto info = replyOrNull(connection.get(), xcb_randr_get_crtc_info_reply, entry.cookie);
        if (!info || info->width == 0 || info->height == 0 || info->mode == XCB_NONE) {
            continue;
        }
        perScreen[entry.screen].push_back(
            crtcDisplay(*info, entry, perScreen[entry.screen].size()));
    }
}

std::vector<Display> listDisplays(const Connection& connection) {
    std::vector<std::vector<Display>> perScreen = readMonitors(connection);
    addCrtcDisplays(connection, perScreen);
    std::vector<Display> displays;
    const auto& screens = connection.screens();
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (perScreen[index].empty()) {
            Display whole;
            whole.id = displayIdForScreen(static_cast<int>(index));
            whole.name = "screen-" + std::to_string(index);
            whole.screen = static_cast<int>(index);
            whole.width = screens[index]->width_in_pixels;
            whole.height = screens[index]->height_in_pixels;
            whole.primary = static_cast<int>(index) == connection.defaultScreen();
            perScreen[index].push_back(whole);
        }
        displays.insert(displays.end(), perScreen[index].begin(), perScreen[index].end());
    }
    makeDisplayIdsUnique(displays);
    nameScreensApart(displays);
    markMainDisplayPrimary(displays, connection.defaultScreen());
    return displays;
}

// A primary display ends the search at once, even after an earlier one was remembered as first.
// With ids 66 and 67 on the default screen and 67 primary, the result is 67; with neither primary
// it is 66.
std::uint32_t mainDisplayId(const std::vector<Display>& displays, int defaultScreen) {
    const Display* first = nullptr;
    for (const Display& display : displays) {
        if (display.screen != defaultScreen) {
            continue;
        }
        if (display.primary) {
            return display.id;
        }
        if (!first) {
            first = &display;
        }
    }
    return first ? first->id : 0;
}

void markMainDisplayPrimary(std::vector<Display>& displays, int defaultScreen) {
    for (const Display& display : displays) {
        if (display.primary) {
            return;
        }
    }
    const std::uint32_t main = mainDisplayId(displays, defaultScreen);
    for (Display& display : displays) {
        if (display.id == main) {
            display.primary = true;
            return;
        }
    }
}

} // namespace zentu::x11
