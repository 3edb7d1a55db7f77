/*
 * Holds the text of --help and --version as string literals and joins them on request. The help is
 * made of three blocks, each ending in its own line feed, and `usageText` puts one more between
 * them, which shows as a blank line. The text is fixed at build time: nothing here reads the
 * option parser, the environment or the platform, so a change to an option has to be carried over
 * by hand.
 */
#include "app/usage.h"

namespace zentu {

namespace {

// The ways to run the program, one line each.
std::string synopsis() {
    // Neighbouring literals are joined by the compiler, so only a written \n starts a new line:
    // the --window-id form is split across two literals before "window.png" yet its file name
    // prints on the same line. Continuation lines start with seven spaces, the width of "usage: ",
    // which keeps the forms of the command aligned.
    return "usage: zentu-capture [--display-id ID] [--width W] [--height H] [--pixels native]\n"
           "         > shot.png\n"
           "       zentu-capture --region WxH+X+Y [--width W] [--height H] > area.png\n"
           "       zentu-capture --window-id ID [--window-content] [--width W] [--height H] > "
           "window.png\n"
           "       zentu-capture --scroll-capture [--region WxH+X+Y | --window-id ID]\n"
           "                     [--max-steps N] [--progress] [--follow]\n"
           "                     [--direction down|right] > page.png\n"
           "       zentu-capture --server [--app-id ID]\n"
           "       zentu-capture --windowlist | --displaylist | --check-accessibility\n"
           "       zentu-capture --capabilities\n"
           "       zentu-capture --install-kde-authorisation | --remove-kde-authorisation\n";
}

// What each option does.
std::string optionList() {
    // Descriptions start after 25 characters: "  --server" takes 10 and 15 spaces follow. An
    // option of up to 21 characters, such as --check-accessibility, still fits with a gap of two;
    // the longer KDE options begin their description two spaces after the name and return to the
    // column on the next line. The "exit status 2" named here is plain text that repeats
    // `partialPageExitStatus`, so both have to change together.
    return "Without a mode option, captures one display (the main display unless --display-id\n"
           "names another) and writes the PNG to standard output.\n"
           "\n"
           "  --server               read commands from standard input, one per line, and\n"
           "                         answer each with a length-prefixed reply on standard output\n"
           "  --windowlist           print the windows of other applications as JSON\n"
           "  --displaylist          print the displays and their identifiers as JSON\n"
           "  --check-accessibility  print \"trusted\" when input can be injected, else\n"
           "                         \"not-trusted\"\n"
           "  --capabilities         print one line of JSON: the platform and backend, the\n"
           "                         versions they use, and what works here, what needs a\n"
           "                         dialog first and which grants are remembered; shows no\n"
           "                         dialog and injects nothing\n"
           "  --install-kde-authorisation  write the entry that lets KDE Plasma's KWin give\n"
           "                         this binary (by its real path) its screenshot, window\n"
           "                         and input interfaces without a dialog, into\n"
           "                         $XDG_DATA_HOME/applications (hidden from menus)\n"
           "  --remove-kde-authorisation  remove that entry\n"
           "  --scroll-capture       scroll a region to the end of its content with the wheel and\n"
           "                         write one tall PNG: frozen header and footer once, no\n"
           "                         scrollbar; without --region, the window under the pointer\n"
           "  --region WxH+X+Y       the region to capture, or to scroll, in --windowlist\n"
           "                         coordinates\n"
           "  --window-id ID         capture that window of --windowlist (its \"id\") with its\n"
           "                         own pixels, covered parts included, frame included;\n"
           "                         with --scroll-capture, scroll that window's content\n"
           "                         through its own pixels: what passes over it stays out\n"
           "  --window-content       leave the window's frame out\n"
           "  --max-steps N          at most N wheel turns (default: no limit but the height)\n"
           "  --progress             one JSON progress line per wheel turn on standard error\n"
           "  --direction right      scroll sideways with the horizontal wheel and write one\n"
           "                         wide PNG: frozen first column and fixed right edge once\n"
           "                         (default: down)\n"
           "  --follow               turn nothing: follow the user's own scrolling of the\n"
           "                         region, stitching as it goes, until SIGINT or SIGTERM\n"
           "                         SIGINT or SIGTERM ends --scroll-capture with the PNG of\n"
           "                         what it verified (exit status 2)\n"
           "  --display-id ID        the display to capture (see --displaylist)\n"
           "  --width W, --height H  the size of the picture; the display is stretched to it\n"
           "  --pixels native        an absent width or height is the display's own pixels\n"
           "                         (every pixel of a scaled output), not its layout size\n"
           "  --app-id ID            the application the host is (e.g. com.zentu.app): registered\n"
           "                         with the desktop portal, where it keeps a host registry,\n"
           "                         so its dialogs and grants name that application; any mode\n"
           "  --help, --version      this text; the version\n";
}

// Which platform runs, where the rest is told, and what GNOME keeps.
std::string platformNotes() {
    // `ZENTU_DOC_DIR` has to be a macro that expands to a string literal, as it is joined with its
    // neighbours at compile time. The space between a closing quote and the macro is needed:
    // without it C++ reads the name as a literal suffix. The $ names are printed as they stand,
    // not replaced by their values.
    return "The platform: Wayland when WAYLAND_DISPLAY (in XDG_RUNTIME_DIR) names a\n"
           "compositor that answers (wlroots compositors such as sway; on sway the window\n"
           "list reads positions from SWAYSOCK), else X11 through DISPLAY. The server\n"
           "commands, reply frames and exit statuses: see the zentu-capture(1) manual page\n"
           "and " ZENTU_DOC_DIR "/protocol.md; Wayland: " ZENTU_DOC_DIR "/wayland.md.\n"
           "\n"
           "On GNOME the desktop portal is reached on the session bus\n"
           "(DBUS_SESSION_BUS_ADDRESS): the first capture asks the user, and the grant is kept\n"
           "in $XDG_STATE_HOME/zentu-capture/, else $HOME/.local/state/zentu-capture/.\n";
}

} // namespace

std::string usageText() {
    // The blocks are `std::string` objects, which is what lets + append the literal "\n" to them.
    return synopsis() + "\n" + optionList() + "\n" + platformNotes();
}

std::string versionText() {
    // The first literal is wrapped in `std::string` because + cannot join two plain literals.
    return std::string("zentu-capture ") + ZENTU_VERSION + "\n";
}

} // namespace zentu
