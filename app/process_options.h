#pragma once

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
    // The text of --region, checked by the scroll capture mode.
    std::optional<std::string> scrollRegion;
    std::optional<std::int64_t> scrollMaxSteps;
    // The application the host acts as, for the desktop portal (--app-id).
    std::optional<std::string> appId;
};

// An option that answers at once and ends the scan: later arguments are not examined and no
// mode runs.
enum class ImmediateAction { none, checkAccessibility, help, version };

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
