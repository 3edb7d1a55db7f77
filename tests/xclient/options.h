#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace zentu::testwin {

// What the window is for, as _NET_WM_WINDOW_TYPE names it.
enum class WindowType { normal, dock, desktop, menu, tooltip, notification, dialog, utility };

// The tall scrollable page shown through the window: page height, pixels per wheel click, the
// frozen header and footer strips and the scrollbar (with arrow buttons at both ends when asked),
// over how many frames each click's move is spread (1: at once), and how late it starts.
struct PageOptions {
    int heightPx = 0;
    int stepPx = 0;
    int headerPx = 0;
    int footerPx = 0;
    int scrollbarPx = 0;
    bool scrollArrows = false;
    int smoothFrames = 1;
    // How long after a wheel click the page starts to move: an application slow to redraw.
    int redrawDelayMs = 0;
    // How long after the window is made it ignores wheel clicks: an application that has just
    // started and does not take wheel events yet.
    int deafForMs = 0;
    // The page turned about its diagonal: it runs from left to right, the header is a frozen
    // first column, the footer a fixed strip at the right edge, the scrollbar along the bottom,
    // and the horizontal wheel (buttons 6 and 7) scrolls it.
    bool sideways = false;
};

// Everything the command line asks of the window.
struct Options {
    int screen = -1; // -1: the connection's default screen
    int width = 400;
    int height = 300;
    int x = 0;
    int y = 0;
    std::uint32_t colorRgb = 0x808080;
    bool pattern = false;
    std::optional<std::string> wmClass = "Testwin";
    std::string wmInstance = "testwin";
    std::optional<std::string> gtkApplicationId;
    std::optional<std::string> title = "zentu-testwin";
    std::optional<std::string> legacyTitle;
    std::optional<WindowType> type; // none: no _NET_WM_WINDOW_TYPE, as many X clients
    bool above = false;
    bool overrideRedirect = false;
    // WM_HINTS input false: window managers leave the keyboard focus where it is.
    bool noFocus = false;
    // Background None, as toolkits set it: the server paints nothing where the window is exposed.
    bool noBackground = false;
    // Draws once, when first shown, and never again on exposures (a client that is busy or hung).
    bool noRedraw = false;
    // 0-255: a window of a 32-bit ARGB visual, its content this opaque (premultiplied pixels).
    std::optional<int> alpha;
    // Client-side decorations: an ARGB window whose outer margin this wide holds a shadow it draws
    // itself, announced in _GTK_FRAME_EXTENTS, and no window-manager frame.
    int clientShadowPx = 0;
    bool recordWheel = false;
    std::optional<PageOptions> page;
};

// The page's own width and height in the window: the window's, swapped for a sideways page.
inline int pageViewWidth(const Options& options) {
    return options.page && options.page->sideways ? options.height : options.width;
}
inline int pageViewHeight(const Options& options) {
    return options.page && options.page->sideways ? options.width : options.height;
}

// A request for the usage text.
struct HelpRequested {};

// True when the window needs a 32-bit ARGB visual.
inline bool wantsArgb(const Options& options) {
    return options.alpha.has_value() || options.clientShadowPx > 0;
}

// Reads the command line into options, or gives a message saying what is wrong with it.
std::variant<Options, HelpRequested, std::string> parseOptions(int argc, char** argv);

// The usage text.
const char* usageText();

// Parses "RRGGBB" (six hex digits); none for anything else.
std::optional<std::uint32_t> parseColor(const std::string& text);

} // namespace zentu::testwin
