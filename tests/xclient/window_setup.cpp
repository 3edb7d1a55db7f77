/*
 * Creates a test client's window and writes the properties a window manager reads from it. The
 * atoms are interned first, in one batch, and then looked up by position; the window is created
 * with either a 32-bit ARGB visual or the root's own; last come the properties, most of them only
 * when their option is set. The order matters in two places: the atom names must match the index
 * enum, and a legacy title must be written after the ordinary one. The window is returned
 * unmapped, with its requests queued and not flushed.
 */
#include "tests/xclient/window_setup.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb_icccm.h>

namespace zentu::testwin {

namespace {

// XCB allocates replies with malloc, so they must be released with free, not delete.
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
    // Reached only by a value outside the enumerators. As the switch has no default, compilers can
    // warn when a new type is left out.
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
    // Results stay in the order of the names, one for each. A failed request yields XCB_ATOM_NONE
    // instead of being skipped, since a missing entry would shift every later index.
    std::vector<xcb_atom_t> atoms;
    for (auto cookie : cookies) {
        std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE});
    }
    return atoms;
}

// The length comes from size(), so NULs inside the text are sent as well and no terminator is
// added. Any previous value of the property is replaced.
void setTextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                     xcb_atom_t type, const std::string& text) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
}

// A TrueColor visual of depth 32 with its alpha in the top byte, as compositing managers expect
// of translucent windows.
xcb_visualid_t argbVisual(const xcb_screen_t& screen) {
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        if (depth.data->depth != 32) {
            continue;
        }
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
             xcb_visualtype_next(&visual)) {
            // Alpha has no mask of its own in a visual. With the three colours in the low 24 bits
            // of a 32-bit depth, the top byte is what remains for it. The first match is taken.
            if (visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                visual.data->red_mask == 0xFF0000 && visual.data->green_mask == 0x00FF00 &&
                visual.data->blue_mask == 0x0000FF) {
                return visual.data->visual_id;
            }
        }
    }
    throw std::runtime_error("the screen has no 32-bit ARGB visual");
}

} // namespace

// This has to agree with the depth createTestWindow uses, as a back buffer of another depth could
// not be copied to the window.
std::uint8_t windowDepth(const xcb_screen_t& screen, const Options& options) {
    return wantsArgb(options) ? 32 : screen.root_depth;
}

xcb_window_t createTestWindow(xcb_connection_t* connection, const xcb_screen_t& screen,
                              const Options& options) {
    // Indices into atoms, in exactly the order of the names passed to internAtoms below. Add,
    // remove or move an entry in both places, or properties will be written under the wrong atom.
    enum {
        netWmName,
        utf8String,
        gtkApplicationId,
        netWmWindowType,
        windowType,
        netWmState,
        netWmStateAbove,
        netWmPid,
        gtkFrameExtents,
        motifWmHints
    };
    // The fifth name depends on the options. Without a type it falls back to the normal one merely
    // to fill its slot; the type property itself is then not written.
    const auto atoms = internAtoms(
        connection,
        {"_NET_WM_NAME", "UTF8_STRING", "_GTK_APPLICATION_ID", "_NET_WM_WINDOW_TYPE",
         windowTypeAtomName(options.type.value_or(WindowType::normal)), "_NET_WM_STATE",
         "_NET_WM_STATE_ABOVE", "_NET_WM_PID", "_GTK_FRAME_EXTENTS", "_MOTIF_WM_HINTS"});

    const xcb_window_t window = xcb_generate_id(connection);
    // Exposure tells the client to repaint, structure notify reports mapping and resizing, and
    // button press delivers clicks and wheel steps.
    const std::uint32_t events =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS;
    // With override-redirect set, window managers leave the window alone: they neither place nor
    // decorate it.
    const std::uint32_t overrideRedirect = options.overrideRedirect ? 1u : 0u;
    if (wantsArgb(options)) {
        // A window of another depth than its parent needs its own colormap and border pixel.
        const xcb_visualid_t visual = argbVisual(screen);
        const xcb_colormap_t colormap = xcb_generate_id(connection);
        xcb_create_colormap(connection, XCB_COLORMAP_ALLOC_NONE, colormap, screen.root, visual);
        // The value list follows the order of the mask bits.
        const std::uint32_t values[] = {0, 0, overrideRedirect, events, colormap};
        xcb_create_window(
            connection, 32, window, screen.root, static_cast<std::int16_t>(options.x),
            static_cast<std::int16_t>(options.y), static_cast<std::uint16_t>(options.width),
            static_cast<std::uint16_t>(options.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
            XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                XCB_CW_COLORMAP,
            values);
    } else {
        // The value list follows the order of the mask bits; None is pixmap 0.
        const std::uint32_t values[] = {options.noBackground ? std::uint32_t{XCB_BACK_PIXMAP_NONE}
                                                             : screen.black_pixel,
                                        overrideRedirect, events};
        // The depth copied from the parent is the root's, as windowDepth reports. Background
        // pixmap and background pixel are the two mask bits before override-redirect used here, so
        // either one fits the first slot of the value list. With no background the server leaves
        // exposed areas as they are until the client paints.
        xcb_create_window(
            connection, XCB_COPY_FROM_PARENT, window, screen.root,
            static_cast<std::int16_t>(options.x), static_cast<std::int16_t>(options.y),
            static_cast<std::uint16_t>(options.width), static_cast<std::uint16_t>(options.height),
            0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
            (options.noBackground ? XCB_CW_BACK_PIXMAP : XCB_CW_BACK_PIXEL) |
                XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
            values);
    }

    if (options.wmClass) {
        // WM_CLASS holds the instance and then the class, each ended by a NUL.
        const std::string value = options.wmInstance + '\0' + *options.wmClass + '\0';
        // Instance "a" and class "Bc" make five bytes, both NULs included. The instance is used
        // only when a class is given.
        setTextProperty(connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, value);
    }
    if (options.title) {
        setTextProperty(connection, window, atoms[netWmName], atoms[utf8String], *options.title);
        setTextProperty(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, *options.title);
    }
    // Written after the title so that it replaces WM_NAME alone: with both options set,
    // _NET_WM_NAME and WM_NAME differ. With just this one, _NET_WM_NAME stays unset.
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
    // A client may set its state directly only before the window is mapped; afterwards a change
    // has to be requested from the window manager by a message to the root window.
    if (options.above) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[netWmState],
                            XCB_ATOM_ATOM, 32, 1, &atoms[netWmStateAbove]);
    }
    // Format 32 properties are passed to XCB as 32-bit items, hence the fixed-width copy of the
    // process id.
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[netWmPid],
                        XCB_ATOM_CARDINAL, 32, 1, &pid);

    if (options.clientShadowPx > 0) {
        // What toolkits with client-side decorations announce: the margin their shadow takes on
        // each side (left, right, top, bottom), and no frame from the window manager (the Motif
        // hints' decorations field, flagged by bit 1, set to none).
        const std::uint32_t margin = static_cast<std::uint32_t>(options.clientShadowPx);
        const std::uint32_t extents[] = {margin, margin, margin, margin};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[gtkFrameExtents],
                            XCB_ATOM_CARDINAL, 32, 4, extents);
        const std::uint32_t motifHints[] = {2, 0, 0, 0, 0};
        // This property uses its own name as its type, so the same atom is passed twice.
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[motifWmHints],
                            atoms[motifWmHints], 32, 5, motifHints);
    }
    if (options.noFocus) {
        // Zeroed first because the setter only adds its own flag; stray bits would announce hints
        // that were not set. An input hint of 0 tells the window manager that this window does not
        // want keyboard focus from it.
        xcb_icccm_wm_hints_t wmHints{};
        xcb_icccm_wm_hints_set_input(&wmHints, 0);
        xcb_icccm_set_wm_hints(connection, window, &wmHints);
    }

    // A user-given position and size: window managers keep them instead of placing the window.
    xcb_size_hints_t hints{};
    // The argument 1 marks the value as chosen by the user, not by the program; here and in the
    // size call it is what makes managers honour it.
    xcb_icccm_size_hints_set_position(&hints, 1, options.x, options.y);
    xcb_icccm_size_hints_set_size(&hints, 1, options.width, options.height);
    xcb_icccm_set_wm_normal_hints(connection, window, &hints);
    // The requests are unchecked, so a server error, such as one for a bad window size, is not
    // seen here but arrives later in the event queue.
    return window;
}

} // namespace zentu::testwin
