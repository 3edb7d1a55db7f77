#include "app/process_options.h"

#include "protocol/number_syntax.h"

#include <string_view>

namespace zentu {

namespace {

// "native" or "layout"; any other word keeps the earlier choice, as unparsable values do.
std::optional<DefaultSize> parsePixelsWord(const std::string& word,
                                           std::optional<DefaultSize> earlier) {
    if (word == "native") {
        return DefaultSize::native;
    }
    if (word == "layout") {
        return DefaultSize::layout;
    }
    return earlier;
}

// An option that stands alone and sets one flag.
struct FlagOption {
    std::string_view name;
    bool ProcessOptions::*flag;
};
constexpr FlagOption flagOptions[] = {
    {"--server", &ProcessOptions::isServerMode},
    {"--windowlist", &ProcessOptions::isWindowListMode},
    {"--displaylist", &ProcessOptions::isDisplayListMode},
    {"--scroll-capture", &ProcessOptions::isScrollCaptureMode},
    {"--window-content", &ProcessOptions::windowContentOnly},
    {"--progress", &ProcessOptions::scrollProgress},
    {"--follow", &ProcessOptions::scrollFollow},
};

// An option that ends the scan at once with an action of its own.
struct ActionOption {
    std::string_view name;
    ImmediateAction action;
};
constexpr ActionOption actionOptions[] = {
    {"--check-accessibility", ImmediateAction::checkAccessibility},
    {"--capabilities", ImmediateAction::capabilities},
    {"--install-kde-authorisation", ImmediateAction::installKdeAuthorisation},
    {"--remove-kde-authorisation", ImmediateAction::removeKdeAuthorisation},
    {"--help", ImmediateAction::help},
    {"--version", ImmediateAction::version},
};

// An option that takes the next argument as its value; a value that does not parse leaves the
// option as it was, and so does a missing one.
struct ValueOption {
    std::string_view name;
    void (*take)(ProcessOptions& options, const std::string& value);
};
constexpr ValueOption valueOptions[] = {
    {"--display-id",
     [](ProcessOptions& options, const std::string& value) {
         if (const std::optional<std::uint32_t> id = parseUInt32(value)) {
             options.displayId = id;
         }
     }},
    {"--width", [](ProcessOptions& options,
                   const std::string& value) { options.outputWidth = parseInt64(value); }},
    {"--height", [](ProcessOptions& options,
                    const std::string& value) { options.outputHeight = parseInt64(value); }},
    {"--region",
     [](ProcessOptions& options, const std::string& value) { options.scrollRegion = value; }},
    {"--window-id",
     [](ProcessOptions& options, const std::string& value) { options.windowId = value; }},
    {"--max-steps", [](ProcessOptions& options,
                       const std::string& value) { options.scrollMaxSteps = parseInt64(value); }},
    {"--direction",
     [](ProcessOptions& options, const std::string& value) {
         options.scrollDirection = parseScrollDirection(value).value_or(options.scrollDirection);
     }},
    {"--pixels",
     [](ProcessOptions& options, const std::string& value) {
         options.pixels = parsePixelsWord(value, options.pixels);
     }},
    // An empty id registers nothing, as no id at all.
    {"--app-id",
     [](ProcessOptions& options, const std::string& value) {
         if (!value.empty()) {
             options.appId = value;
         }
     }},
};

// The entry of `table` named `name`, or null.
template <class Option, std::size_t size>
const Option* optionNamed(const Option (&table)[size], std::string_view name) {
    for (const Option& option : table) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace

OptionScan scanOptions(const std::vector<std::string>& args) {
    OptionScan scan;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const ActionOption* action = optionNamed(actionOptions, arg)) {
            scan.action = action->action;
            return scan;
        }
        if (const FlagOption* flag = optionNamed(flagOptions, arg)) {
            scan.options.*(flag->flag) = true;
        } else if (const ValueOption* valued = optionNamed(valueOptions, arg)) {
            // The value is the next argument, taken even when it looks like an option.
            if (++i < args.size()) {
                valued->take(scan.options, args[i]);
            }
        }
    }
    return scan;
}

} // namespace zentu
