/*
 * Acts as an independent X client that puts known content on the test server. Requests are
 * buffered by xcb, so the window operations end in a round trip; when they return, the server has
 * processed them and a test may rely on the result. The connection is made from DISPLAY, so the
 * server must be running and the variable set before an object is built.
 */
#include "tests/x11stream/test_windows.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zentu::x11::test {

TestWindows::TestWindows() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_.get())) {
        // The member already owns the connection here, so it is disconnected although the
        // constructor throws.
        throw std::runtime_error("the test cannot connect to its Xvfb");
    }
}

xcb_atom_t TestWindows::atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_.get(),
        xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

xcb_window_t TestWindows::open(const WindowRecipe& recipe) {
    xcb_connection_t* c = connection_.get();
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // With two screens and recipe.screen 5, rem goes 2, 1, 0 and the loop stops there, so the
    // check below throws instead of reading past the last screen.
    for (int index = 0; index < recipe.screen && screens.rem; ++index) {
        xcb_screen_next(&screens);
    }
    if (!screens.rem) {
        throw std::runtime_error("no screen " + std::to_string(recipe.screen));
    }
    const xcb_window_t window = xcb_generate_id(c);
    // Depth 24 TrueColor stores 0xRRGGBB as the pixel value.
    const std::uint32_t values[] = {recipe.colorRgb};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root,
                      static_cast<std::int16_t>(recipe.x), static_cast<std::int16_t>(recipe.y),
                      static_cast<std::uint16_t>(recipe.width),
                      static_cast<std::uint16_t>(recipe.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
    // WM_CLASS is the instance and the class, each ending in NUL.
    std::string wmClass = recipe.wmInstance;
    // Appending a literal stops at its NUL, so both terminators are added by hand. size() counts
    // them: the default instance gives 17 + 1 + 15 + 1 = 34 bytes.
    wmClass.push_back('\0');
    wmClass += "ZentuStreamTest";
    wmClass.push_back('\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    if (recipe.gtkApplicationId) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_GTK_APPLICATION_ID"),
                            atom("UTF8_STRING"), 8,
                            static_cast<std::uint32_t>(recipe.gtkApplicationId->size()),
                            recipe.gtkApplicationId->data());
    }
    xcb_map_window(c, window);
    sync();
    return window;
}

void TestWindows::fill(xcb_window_t window, std::uint32_t colorRgb) {
    const std::uint32_t values[] = {colorRgb};
    xcb_change_window_attributes(connection_.get(), window, XCB_CW_BACK_PIXEL, values);
    // Changing the background does not repaint what is already shown; clearing does. Zero width
    // and height mean the rest of the window from (0, 0).
    xcb_clear_area(connection_.get(), 0, window, 0, 0, 0, 0);
    sync();
}

xcb_window_t TestWindows::announceCompositingManager() {
    xcb_connection_t* c = connection_.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t owner = xcb_generate_id(c);
    // An input-only window is never visible, so owning the selection adds nothing to the picture.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c, owner, atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    sync();
    return owner;
}

void TestWindows::destroy(xcb_window_t window) {
    xcb_destroy_window(connection_.get(), window);
    sync();
}

void TestWindows::move(xcb_window_t window, int x, int y) {
    // The values must follow the order of the mask bits, x before y. Negative positions pass
    // through as two's complement.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection_.get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    sync();
}

void TestWindows::sync() {
    // The reply cannot come before the server has handled the earlier requests of this connection.
    // Its content is not needed and is freed.
    std::free(xcb_get_input_focus_reply(connection_.get(), xcb_get_input_focus(connection_.get()),
                                        nullptr));
}

} // namespace zentu::x11::test
