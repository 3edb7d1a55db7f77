/*
 * Builds the X side of a test over a single xcb connection: windows with chosen properties,
 * pixmaps, drawing and stacking. Requests are buffered, so the methods that create, draw or raise
 * finish with sync(), after which another connection can see the result. setCardinals() and
 * setText() leave their change queued and rely on a later sync. Windows and pixmaps are not freed
 * one by one; they last until the destructor disconnects, so the client must outlive whatever
 * inspects them.
 */
#include "test_client.h"

#include <cstdlib>

namespace zentu::x11::testing {

TestClient::TestClient(const std::string& display)
    : connection_(xcb_connect(display.c_str(), nullptr)) {}

TestClient::~TestClient() {
    xcb_disconnect(connection_);
}

xcb_window_t TestClient::root(int screen) const {
    // Screens can only be reached by stepping through the iterator, so `screen` must be below the
    // number of screens the server has.
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; index < screen; ++index) {
        xcb_screen_next(&iterator);
    }
    return iterator.data->root;
}

xcb_atom_t TestClient::atom(const std::string& name) const {
    // The 0 lets the server create an atom that does not exist yet. The reply is allocated by xcb
    // and freed here; it is null when the request fails, which gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_window_t TestClient::createWindow(const WindowRecipe& recipe) {
    const xcb_window_t window = xcb_generate_id(connection_);
    // The values must follow the order of the mask bits, background pixel before
    // override-redirect. The colour goes in as a raw pixel, which equals 0xRRGGBB on a usual
    // 24-bit TrueColor visual.
    const std::uint32_t values[] = {recipe.colour, recipe.overrideRedirect ? 1u : 0u};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window,
                      recipe.parent == XCB_NONE ? root(recipe.screen) : recipe.parent,
                      static_cast<std::int16_t>(recipe.x), static_cast<std::int16_t>(recipe.y),
                      static_cast<std::uint16_t>(recipe.width),
                      static_cast<std::uint16_t>(recipe.height),
                      static_cast<std::uint16_t>(recipe.border), XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    if (recipe.wmClass) {
        // WM_CLASS holds two strings, each ended by a NUL: "alpha" and "Alpha" make 12 bytes. Both
        // NULs survive because setText() sends the string's size.
        const std::string bytes = recipe.wmClass->first + '\0' + recipe.wmClass->second + '\0';
        setText(window, "WM_CLASS", "STRING", bytes);
    }
    if (recipe.netWmName) {
        setText(window, "_NET_WM_NAME", "UTF8_STRING", *recipe.netWmName);
    }
    if (recipe.wmName) {
        setText(window, "WM_NAME", "STRING", *recipe.wmName);
    }
    if (recipe.gtkApplicationId) {
        setText(window, "_GTK_APPLICATION_ID", "UTF8_STRING", *recipe.gtkApplicationId);
    }
    std::vector<std::uint32_t> types;
    for (const std::string& type : recipe.types) {
        types.push_back(atom("_NET_WM_WINDOW_TYPE_" + type));
    }
    // With no types the property is left absent, which a reader can tell apart from an empty one.
    // States are handled the same way.
    if (!types.empty()) {
        setCardinals(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, types);
    }
    std::vector<std::uint32_t> states;
    for (const std::string& state : recipe.states) {
        states.push_back(atom("_NET_WM_STATE_" + state));
    }
    if (!states.empty()) {
        setCardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM, states);
    }
    if (recipe.desktop) {
        setCardinals(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL, {*recipe.desktop});
    }
    if (recipe.wmState) {
        const xcb_atom_t wmState = atom("WM_STATE");
        // The property's type is WM_STATE itself. Its two values are the state, 1 for normal, and
        // the icon window, here none.
        setCardinals(window, "WM_STATE", wmState, {1, XCB_NONE});
    }
    // Mapping comes after the properties, so a window manager reacting to the map request already
    // finds them set.
    if (recipe.mapped) {
        xcb_map_window(connection_, window);
    }
    sync();
    return window;
}

xcb_window_t TestClient::createArgbWindow(int x, int y, int width, int height, std::uint32_t argb,
                                          const std::string& className) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_visualid_t visual = XCB_NONE;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        // The visual is taken from the first screen, whose root also becomes the parent below; a
        // visual has to belong to the window's own screen.
        if (depths.data->depth == 32 && xcb_depth_visuals_length(depths.data) > 0) {
            visual = xcb_depth_visuals(depths.data)[0].visual_id;
        }
    }
    if (visual == XCB_NONE) {
        return XCB_NONE;
    }
    const xcb_colormap_t colormap = xcb_generate_id(connection_);
    // The colormap must be made for the same visual as the window, or the server refuses to create
    // the window.
    xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual);
    const xcb_window_t window = xcb_generate_id(connection_);
    // A window of another depth than its parent needs its own border pixel and colormap.
    const std::uint32_t values[] = {argb, 0, colormap};
    xcb_create_window(connection_, 32, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    // The NUL is added as a separate string because a literal "argb\0" would be cut at its first
    // NUL.
    setText(window, "WM_CLASS", "STRING", "argb" + std::string(1, '\0') + className + '\0');
    xcb_map_window(connection_, window);
    sync();
    return window;
}

void TestClient::setCardinals(xcb_window_t window, const std::string& property, xcb_atom_t type,
                              const std::vector<std::uint32_t>& values) {
    // Format 32 means the length counts values, not bytes. Replace mode drops any earlier value,
    // so repeated calls do not accumulate.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
}

void TestClient::setText(xcb_window_t window, const std::string& property, const std::string& type,
                         const std::string& bytes) {
    // Format 8 makes the length a byte count, so text with embedded NULs is sent whole.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), atom(type), 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

void TestClient::fill(xcb_drawable_t drawable, std::uint32_t colour, int x, int y, int width,
                      int height) {
    const xcb_gcontext_t gc = xcb_generate_id(connection_);
    // A graphics context fits only drawables of the same root and depth, so one is made for each
    // call. With a single mask bit, the address of `colour` serves as the value list.
    xcb_create_gc(connection_, gc, drawable, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t rectangle{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                    static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(height)};
    xcb_poly_fill_rectangle(connection_, drawable, gc, 1, &rectangle);
    // Freeing right after drawing is fine because the server handles the requests in order.
    xcb_free_gc(connection_, gc);
    sync();
}

xcb_pixmap_t TestClient::solidPixmap(int screen, int width, int height, std::uint32_t colour) {
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int index = 0; index < screen; ++index) {
        xcb_screen_next(&iterator);
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
    xcb_create_pixmap(connection_, iterator.data->root_depth, pixmap, iterator.data->root,
                      static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    // A new pixmap's contents are undefined, so the fill covers all of it; it also does the sync.
    fill(pixmap, colour, 0, 0, width, height);
    return pixmap;
}

void TestClient::raise(xcb_window_t window) {
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // Without a sibling in the mask, this puts the window above all its siblings.
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

void TestClient::sync() {
    // The server handles one client's requests in order, so the answer to this cheap query proves
    // the earlier ones are done. A broken connection gives null, which free() accepts.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

} // namespace zentu::x11::testing
