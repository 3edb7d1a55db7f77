#include "app/process_options.h"

#include "protocol/number_syntax.h"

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

} // namespace

OptionScan scanOptions(const std::vector<std::string>& args) {
    OptionScan scan;
    ProcessOptions& options = scan.options;

    const auto count = static_cast<std::int64_t>(args.size());
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string& arg = args[static_cast<std::size_t>(i)];
        const auto nextValue = [&]() -> const std::string* {
            ++i;
            return i < count ? &args[static_cast<std::size_t>(i)] : nullptr;
        };
        if (arg == "--server") {
            options.isServerMode = true;
        } else if (arg == "--windowlist") {
            options.isWindowListMode = true;
        } else if (arg == "--display-id") {
            if (const std::string* value = nextValue()) {
                if (const std::optional<std::uint32_t> id = parseUInt32(*value)) {
                    options.displayId = id;
                }
            }
        } else if (arg == "--width") {
            if (const std::string* value = nextValue()) {
                options.outputWidth = parseInt64(*value);
            }
        } else if (arg == "--height") {
            if (const std::string* value = nextValue()) {
                options.outputHeight = parseInt64(*value);
            }
        } else if (arg == "--scroll-capture") {
            options.isScrollCaptureMode = true;
        } else if (arg == "--region") {
            if (const std::string* value = nextValue()) {
                options.scrollRegion = *value;
            }
        } else if (arg == "--window-id") {
            if (const std::string* value = nextValue()) {
                options.windowId = *value;
            }
        } else if (arg == "--window-content") {
            options.windowContentOnly = true;
        } else if (arg == "--max-steps") {
            if (const std::string* value = nextValue()) {
                options.scrollMaxSteps = parseInt64(*value);
            }
        } else if (arg == "--progress") {
            options.scrollProgress = true;
        } else if (arg == "--follow") {
            options.scrollFollow = true;
        } else if (arg == "--pixels") {
            if (const std::string* value = nextValue()) {
                options.pixels = parsePixelsWord(*value, options.pixels);
            }
        } else if (arg == "--check-accessibility") {
            scan.action = ImmediateAction::checkAccessibility;
            return scan;
        } else if (arg == "--capabilities") {
            scan.action = ImmediateAction::capabilities;
            return scan;
        } else if (arg == "--displaylist") {
            options.isDisplayListMode = true;
        } else if (arg == "--help") {
            scan.action = ImmediateAction::help;
            return scan;
        } else if (arg == "--version") {
            scan.action = ImmediateAction::version;
            return scan;
        }
    }
    return scan;
}

} // namespace zentu
