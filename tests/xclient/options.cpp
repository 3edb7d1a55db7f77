/*
 * Turns the program's command line into an Options value, a request for help or an error message,
 * and supplies the parsers for numbers, geometry and colours it needs. One left-to-right pass
 * applies simple settings to the options as it meets them, while page settings collect in a
 * separate PageOptions. Checks that compare settings with the window size wait until the pass is
 * over, because the size may be given last. The colour parser also serves the window's "color"
 * command on stdin, so a change to it affects both.
 */
#include "tests/xclient/options.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <regex>

namespace zentu::testwin {

namespace {

// Accepts the text only if the whole of it is a decimal number that fits an int. A leading minus
// is allowed, but std::from_chars takes no plus sign and no leading space.
std::optional<int> parseInt(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Comparing ptr with end refuses trailing characters: "12px" parses as 12 but stops at the
    // "p". A number too large for int comes back as an error in ec.
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "WxH+X+Y" where X and Y carry their own sign: "+-40" and "-40" both mean -40 (unlike X's own
// geometry strings, a minus never counts from the right edge).
std::optional<Options> parseGeometry(const std::string& text, Options options) {
    // Static, so the pattern is compiled once. In "400x300+-40-20" the third group is "+-40" and
    // the fourth "-20". The pattern sets no limit on the number of digits, so too large a value is
    // left for parseInt to refuse.
    static const std::regex geometry(R"(^(\d+)x(\d+)(\+-?\d+|-\d+)(\+-?\d+|-\d+)$)");
    std::smatch match;
    if (!std::regex_match(text, match, geometry)) {
        return std::nullopt;
    }
    // Drops a leading plus, which parseInt would refuse, so "+-40" becomes "-40". The view points
    // into the by-value parameter, which lives until parseInt has returned.
    auto coordinate = [](std::string part) {
        return parseInt(part[0] == '+' ? std::string_view(part).substr(1) : std::string_view(part));
    };
    const auto w = parseInt(match.str(1));
    const auto h = parseInt(match.str(2));
    const auto x = coordinate(match.str(3));
    const auto y = coordinate(match.str(4));
    // The pattern lets a zero size such as "0x300+0+0" through, so it is stopped here.
    if (!w || !h || !x || !y || *w <= 0 || *h <= 0) {
        return std::nullopt;
    }
    // The options came in by value, so settings from earlier words are kept in the result and a
    // failed parse leaves the caller's copy untouched.
    options.width = *w;
    options.height = *h;
    options.x = *x;
    options.y = *y;
    return options;
}

// The map is built on the first call and lives until the program ends. Since each call returns the
// same map, iterators from separate calls can be compared.
const std::map<std::string, WindowType>& windowTypeNames() {
    static const std::map<std::string, WindowType> names = {
        {"normal", WindowType::normal},   {"dock", WindowType::dock},
        {"desktop", WindowType::desktop}, {"menu", WindowType::menu},
        {"tooltip", WindowType::tooltip}, {"notification", WindowType::notification},
        {"dialog", WindowType::dialog},   {"utility", WindowType::utility}};
    return names;
}

} // namespace

std::optional<std::uint32_t> parseColor(const std::string& text) {
    if (text.size() != 6) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + 6, value, 16);
    // Exactly six characters must be used up, so "12 456" fails at the space. The value is
    // unsigned, which makes from_chars refuse a minus sign, and it takes no "0x" prefix either.
    if (ec != std::errc() || ptr != text.data() + 6) {
        return std::nullopt;
    }
    return value;
}

const char* usageText() {
    return "usage: zentu-testwin [options]\n"
           "  --screen N                 open the window on screen N\n"
           "  --geometry WxH+X+Y         size and root position (signs are literal)\n"
           "  --color RRGGBB             solid fill (default 808080)\n"
           "  --pattern                  deterministic colour bars\n"
           "  --class CLASS --instance INST | --no-class   WM_CLASS\n"
           "  --gtk-app-id ID            _GTK_APPLICATION_ID\n"
           "  --title T | --no-title     _NET_WM_NAME and WM_NAME\n"
           "  --legacy-title T           WM_NAME only\n"
           "  --type normal|dock|desktop|menu|tooltip|notification|dialog|utility\n"
           "  --above                    _NET_WM_STATE_ABOVE\n"
           "  --override-redirect        bypass the window manager\n"
           "  --no-focus                 WM_HINTS input false: never takes the focus\n"
           "  --no-background            background None: the server paints no exposure\n"
           "  --no-redraw                draws when first shown, never on later exposures\n"
           "  --alpha N                  32-bit ARGB window, content opacity N of 255\n"
           "  --client-shadow PX         client-side decorations: own shadow in a PX margin\n"
           "  --record-wheel             print 'button N X Y ROOTX ROOTY' per wheel click\n"
           "  --page H --step S [--header PX] [--footer PX] [--scrollbar PX] [--scroll-arrows]\n"
           "      [--smooth FRAMES] [--redraw-delay MS] [--deaf-for MS] [--sideways]\n"
           "                             scrollable page; the footer is a prompt whose bar shows\n"
           "                             the position; --smooth spreads each click over frames,\n"
           "                             --redraw-delay starts each move MS after its click;\n"
           "                             --deaf-for ignores the wheel for MS after start;\n"
           "                             --sideways turns it to run left to right, scrolled\n"
           "                             by the horizontal wheel\n"
           "stdin: 'color RRGGBB', 'hide' (unmap; each answers 'done'), 'quit'\n";
}

// Stops at the first bad word, or at --help, and returns at once. When an option is repeated, the
// later one wins.
std::variant<Options, HelpRequested, std::string> parseOptions(int argc, char** argv) {
    Options options;
    PageOptions page;
    bool pageWanted = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Moves i past the value, so the loop doesn't read it as an option. The next word is taken
        // whatever it looks like: "--title --above" sets the title to "--above". With no word
        // left, i stays put.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        auto intValue = [&]() -> std::optional<int> {
            const auto text = value();
            return text ? parseInt(*text) : std::nullopt;
        };
        if (word == "--help") {
            return HelpRequested{};
        } else if (word == "--screen") {
            const auto n = intValue();
            if (!n || *n < 0) {
                return "--screen needs a screen number";
            }
            options.screen = *n;
        } else if (word == "--geometry") {
            const auto text = value();
            const auto parsed = text ? parseGeometry(*text, options) : std::nullopt;
            if (!parsed) {
                return "--geometry needs WxH+X+Y";
            }
            options = *parsed;
        } else if (word == "--color") {
            const auto text = value();
            const auto color = text ? parseColor(*text) : std::nullopt;
            if (!color) {
                return "--color needs RRGGBB";
            }
            options.colorRgb = *color;
        } else if (word == "--pattern") {
            options.pattern = true;
        } else if (word == "--class" || word == "--instance" || word == "--gtk-app-id" ||
                   word == "--title" || word == "--legacy-title") {
            const auto text = value();
            if (!text) {
                return word + " needs a value";
            }
            if (word == "--class") {
                options.wmClass = *text;
            } else if (word == "--instance") {
                options.wmInstance = *text;
            } else if (word == "--gtk-app-id") {
                options.gtkApplicationId = *text;
            } else if (word == "--title") {
                options.title = *text;
            } else {
                // Clearing the title leaves only the legacy name. Order matters: a --title after
                // this sets the title again.
                options.title.reset();
                options.legacyTitle = *text;
            }
        } else if (word == "--no-class") {
            options.wmClass.reset();
        } else if (word == "--no-title") {
            options.title.reset();
            options.legacyTitle.reset();
        } else if (word == "--type") {
            const auto text = value();
            // A missing value and an unknown name both end up as end(), so one test covers both.
            const auto found = text ? windowTypeNames().find(*text) : windowTypeNames().end();
            if (found == windowTypeNames().end()) {
                return "--type needs one of normal dock desktop menu tooltip notification "
                       "dialog utility";
            }
            options.type = found->second;
        } else if (word == "--above") {
            options.above = true;
        } else if (word == "--override-redirect") {
            options.overrideRedirect = true;
        } else if (word == "--no-focus") {
            options.noFocus = true;
        } else if (word == "--no-background") {
            options.noBackground = true;
        } else if (word == "--no-redraw") {
            options.noRedraw = true;
        } else if (word == "--alpha") {
            const auto alpha = intValue();
            // Zero is a valid opacity and differs from leaving the option out: any value set here
            // makes wantsArgb true.
            if (!alpha || *alpha < 0 || *alpha > 255) {
                return "--alpha needs a number from 0 to 255";
            }
            options.alpha = *alpha;
        } else if (word == "--client-shadow") {
            const auto margin = intValue();
            if (!margin || *margin <= 0) {
                return "--client-shadow needs a positive number of pixels";
            }
            options.clientShadowPx = *margin;
        } else if (word == "--record-wheel") {
            options.recordWheel = true;
        } else if (word == "--scroll-arrows") {
            page.scrollArrows = true;
        } else if (word == "--sideways") {
            page.sideways = true;
        } else if (word == "--page" || word == "--step" || word == "--header" ||
                   word == "--footer" || word == "--scrollbar" || word == "--smooth" ||
                   word == "--redraw-delay" || word == "--deaf-for") {
            const auto n = intValue();
            if (!n || *n < 0) {
                return word + " needs a number of pixels";
            }
            if (word == "--page") {
                page.heightPx = *n;
                pageWanted = true;
            } else if (word == "--step") {
                page.stepPx = *n;
            } else if (word == "--header") {
                page.headerPx = *n;
            } else if (word == "--footer") {
                page.footerPx = *n;
            } else if (word == "--smooth") {
                // At least one frame is needed: advanceScroll in the event loop does nothing when
                // no frames are left, so with 0 the page would never move.
                page.smoothFrames = std::max(1, *n);
            } else if (word == "--redraw-delay") {
                page.redrawDelayMs = *n;
            } else if (word == "--deaf-for") {
                page.deafForMs = *n;
            } else {
                // Only --scrollbar reaches this branch. An option added to the outer condition
                // needs its own branch above, or it would set the scrollbar width.
                page.scrollbarPx = *n;
            }
        } else {
            return "unknown option " + word;
        }
    }
    // Without --page the collected page settings are dropped.
    if (pageWanted) {
        if (page.stepPx <= 0) {
            return "--page needs --step with a positive number of pixels";
        }
        // Must come before the size check, because pageViewHeight and pageViewWidth read sideways
        // from options.page. In a 400x300 window, a header of 200 and a footer of 150 fit a
        // sideways page (350 < 400) but not an upright one (350 >= 300).
        options.page = page;
        if (page.headerPx + page.footerPx >= pageViewHeight(options) ||
            page.scrollbarPx >= pageViewWidth(options)) {
            return "--header, --footer and --scrollbar must leave room for the page";
        }
    }
    // The margin counts on both sides of the shorter dimension: at 400x300 a margin of 149 leaves
    // 2 pixels, and 150 is refused. With no shadow the left side is 0, which passes because both
    // dimensions are positive.
    if (2 * options.clientShadowPx >= std::min(options.width, options.height)) {
        return "--client-shadow must leave room for the content";
    }
    return options;
}

} // namespace zentu::testwin
