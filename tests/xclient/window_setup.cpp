#include "tests/xclient/window_setup.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb_icccm.h>

namespace zentu::testwin {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

const char* windowTypeAtomName(WindowType type) {
    switch (type) {
    case WindowType::normal:
        return "_NET_WM_WINDOW_TYPE_NORMAL";
    case WindowType::dock:
        return "_NET_WM_WINDOW_TYPE_DOCK";
    case WindowType::desktop:
        return "_NET_WM_WINDOW_TYPE_DESKTOP";
    case WindowType::menu:
        return "_NET_WM_WINDOW_TYPE_MENU";
    case WindowType::tooltip:
        return "_NET_WM_WINDOW_TYPE_TOOLTIP";
    case WindowType::notification:
        return "_NET_WM_WINDOW_TYPE_NOTIFICATION";
    case WindowType::dialog:
        return "_NET_WM_WINDOW_TYPE_DIALOG";
    case WindowType::utility:
        return "_NET_WM_WINDOW_TYPE_UTILITY";
    }
    return "_NET_WM_WINDOW_TYPE_NORMAL";
}

// Interns all names with one round trip: every request is sent before the first reply is read.
std::vector<xcb_atom_t> internAtoms(xcb_connection_t* connection,
                                    const std::vector<std::string>& names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& name : names) {
        cookies.push_back(
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    }
    std::vector<xcb_atom_t> atoms;
    for (auto cookie : cookies) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

void setTextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type, const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

} // namespace

xcb_window_t createTestWindow(xcb_connection_t* connection, const xcb_screen_t& screen,
                              const Options& options) {
    enum {
        netWmName,
        utf8String,
        gtkApplicationId,
        netWmWindowType,
        windowType,
        netWmState,
        netWmStateAbove,
        netWmPid
    };
    const auto atoms = internAtoms(
        connection, {"_NET_WM_NAME", "UTF8_STRING", "_GTK_APPLICATION_ID", "_NET_WM_WINDOW_TYPE",
                     windowTypeAtomName(options.type.value_or(WindowType::normal)), "_NET_WM_STATE",
                     "_NET_WM_STATE_ABOVE", "_NET_WM_PID"});

    const xcb_window_t window = xcb_generate_id(connection);
    // The value list follows the order of the mask bits.
    const std::uint32_t values[] = {screen.black_pixel, options.overrideRedirect ? 1u : 0u,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root,
                      static_cast<std::int16_t>(options.x), static_cast<std::int16_t>(options.y),
                      static_cast<std::uint16_t>(options.width),
                      static_cast<std::uint16_t>(options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    if (options.wmClass) {
        // WM_CLASS holds the instance and then the class, each ended by a NUL.
        const std::string value = options.wmInstance + '\0' + *options.wmClass + '\0';
        setTextProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value);
    }
    if (options.title) {
        setTextProperty(connection, window, atoms[netWmName], atoms[utf8String], *options.title);
        setTextProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, *options.title);
    }
    if (options.legacyTitle) {
        setTextProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        *options.legacyTitle);
    }
    if (options.gtkApplicationId) {
        setTextProperty(connection, window, atoms[gtkApplicationId], atoms[utf8String],
                        *options.gtkApplicationId);
    }
    if (options.type) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[netWmWindowType],
                            XCB_ATOM_ATOM, 32, 1, &atoms[windowType]);
    }
    if (options.above) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[netWmState],
                            XCB_ATOM_ATOM, 32, 1, &atoms[netWmStateAbove]);
    }
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[netWmPid],
                        XCB_ATOM_CARDINAL, 32, 1, &pid);

    // A user-given position and size: window managers keep them instead of placing the window.
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, options.x, options.y);
    xcb_icccm_size_hints_set_size(&hints, 1, options.width, options.height);
    xcb_icccm_set_wm_normal_hints(connection, window, &hints);
    return window;
}

} // namespace zentu::testwin
