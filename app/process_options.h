#pragma once

#include "capture/display_screenshot.h"
#include "scrolling/scroll_direction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// The process-wide settings the command line fills.
struct ProcessOptions {
    bool isServerMode = false;
    bool isWindowListMode = false;
    bool isDisplayListMode = false;
    // The display a single shot captures; none for the main display, which is asked of the
    // platform once it is connected.
    std::optional<std::uint32_t> displayId;
    std::optional<std::int64_t> outputWidth;
    std::optional<std::int64_t> outputHeight;
    bool isScrollCaptureMode = false;
    // The text of --region, checked by the mode that uses it (single shot, scroll capture).
    std::optional<std::string> scrollRegion;
    // --window-id: the window a single shot captures, as the window list names it.
    std::optional<std::string> windowId;
    // --window-content: a window capture leaves the window's frame out.
    bool windowContentOnly = false;
    std::optional<std::int64_t> scrollMaxSteps;
    // --progress: one progress line per wheel turn on standard error.
    bool scrollProgress = false;
    // --follow: the scroll capture turns nothing and follows the user's own scrolling.
    bool scrollFollow = false;
    // --direction down|right: which way the scroll capture moves through the content.
    ScrollDirection scrollDirection = ScrollDirection::down;
    // --pixels: what an absent output size stands for (the layout's size or the display's own
    // pixels); none for the mode's own default.
    std::optional<DefaultSize> pixels;
    // The application the host acts as, for the desktop portal (--app-id).
    std::optional<std::string> appId;
};

// An option that answers at once and ends the scan: later arguments are not examined and no
// mode runs.
enum class ImmediateAction {
    none,
    checkAccessibility,
    capabilities,
    installKdeAuthorisation,
    removeKdeAuthorisation,
    help,
    version
};

struct OptionScan {
    ProcessOptions options;
    ImmediateAction action = ImmediateAction::none;
};

// Scans the arguments (the program's own name included) in order, before any display is
// connected. Options are exact words; an option that takes a value takes the next argument
// whatever it looks like; unknown words are ignored and unparsable values fall back silently:
// --display-id keeps its previous value, --width and --height become unset.
OptionScan scanOptions(const std::vector<std::string>& args);

} // namespace zentu
