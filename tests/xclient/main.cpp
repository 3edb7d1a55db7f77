// zentu-testwin: opens one window of known class, title, type, geometry and content for the
// end-to-end tests, and reports on stdout when it is on screen and what it receives.

#include "tests/xclient/event_loop.h"
#include "tests/xclient/options.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <variant>
#include <xcb/xcb.h>

namespace {

// xcb_connect returns a connection object even when it fails, so each return from main, the error
// ones included, has to disconnect it.
struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

} // namespace

int main(int argc, char** argv) {
    using namespace zentu::testwin;
    const auto parsed = parseOptions(argc, argv);
    if (std::holds_alternative<HelpRequested>(parsed)) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "zentu-testwin: %s\n%s", message->c_str(), usageText());
        return 2;
    }
    // This refers into parsed, and the test window keeps a reference to the same object, so parsed
    // must stay alive until runTestWindow returns.
    const Options& options = std::get<Options>(parsed);

    int defaultScreen = 0;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(
        xcb_connect(nullptr, &defaultScreen));
    if (xcb_connection_has_error(connection.get())) {
        std::fputs("zentu-testwin: cannot open the X display\n", stderr);
        return 1;
    }
    const int wanted = options.screen >= 0 ? options.screen : defaultScreen;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // rem counts the screens from the current one to the last. With two screens and wanted 2 it
    // goes 2, 1, 0, so the check below refuses the number; with wanted 1 it stops at 1 and data
    // points to the second screen.
    for (int i = 0; i < wanted && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        std::fprintf(stderr, "zentu-testwin: the display has no screen %d\n", wanted);
        return 1;
    }
    try {
        return runTestWindow(connection.get(), *screens.data, options);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "zentu-testwin: %s\n", error.what());
        return 1;
    }
}
