/*
 * Prepares a sway session for real applications, starts them on a chosen output and watches them
 * through the capture binary itself. start() builds the desktop in steps and hands it out only
 * when each has worked, so the other methods use the session without checking it. Browsers and
 * terminals all go through startApp, which focuses the output first. awaitDrawnWindow then finds
 * the window in the window list and compares screenshots until its picture rests. Window bounds
 * are in layout units and screenshots in output pixels, so bounds must go through inPixels before
 * they index an image.
 */
#include "tests/e2e_wayland/real_app_desktop.h"

#include "tests/e2e_wayland/blank_cursor_theme.h"
#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/real_app_windows.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace zentu::wayland_e2e {
namespace {

// Names the theme's directory, sway's seat setting and XCURSOR_THEME alike; the three must agree
// for the pointer to stay blank.
constexpr const char* blankCursorTheme = "zentu-blank";
// The time a browser may take to start and lay out a long page on a loaded machine.
constexpr std::chrono::milliseconds startPatience{60000};

// Reads the value as a double and cuts it to an integer, so 3 and 3.0 both give "3". A missing key
// gives "0".
std::string number(const nlohmann::json& object, const char* key) {
    return std::to_string(static_cast<long long>(object.value(key, 0.0)));
}

// Whether the rectangle shows more than one colour.
bool drawn(const test::DecodedImage& image, const LayoutRect& rect) {
    // The top left pixel is compared with every third pixel across and down, which is enough to
    // tell a painted window from a plain one; a mark thinner than that can fall between the
    // samples. The rectangle must lie inside the image.
    const test::Rgb first = image.at(rect.x, rect.y);
    for (int y = rect.y; y < rect.y + rect.height; y += 3) {
        for (int x = rect.x; x < rect.x + rect.width; x += 3) {
            if (image.at(x, y) != first) {
                return true;
            }
        }
    }
    return false;
}

// Every pixel counts here, so even a blinking cursor makes two shots differ. Both images must
// cover the rectangle, which awaitDrawnWindow checks before it calls this.
bool sameRect(const test::DecodedImage& a, const test::DecodedImage& b, const LayoutRect& rect) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// A rectangle at (1280, 0) of 640 by 480 gives "640x480+1280+0".
std::string LayoutRect::region() const {
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

// The size is the difference of two rounded edges, not a rounded size. With scale 1.5 and origin
// 0, x = 1 and width = 1 give edges 2 and 3, so the width is 1, where rounding 1.5 by itself would
// give 2 and overlap a neighbour that starts at 3.
LayoutRect LayoutRect::inPixels(int originX, int originY, double scale) const {
    const auto edge = [scale](int layout) {
        return static_cast<int>(std::lround(static_cast<double>(layout) * scale));
    };
    const int left = edge(x - originX), top = edge(y - originY);
    return LayoutRect{left, top, edge(x - originX + width) - left,
                      edge(y - originY + height) - top};
}

const OutputLayout& RealAppDesktop::screen() {
    static const OutputLayout output{"HEADLESS-1", 1280, 1024, 0, 0};
    return output;
}

// Its x of 1280 is the width of screen(), so the two lie side by side and a window's x tells which
// of them it is on.
const OutputLayout& RealAppDesktop::tall() {
    // Tall enough for the 6000-pixel test page and for the test manual in one terminal.
    static const OutputLayout output{"HEADLESS-2", 1280, 6100, 1280, 0};
    return output;
}

std::unique_ptr<RealAppDesktop> RealAppDesktop::start(std::string* why) {
    return start(why, screen(), tall());
}

std::unique_ptr<RealAppDesktop> RealAppDesktop::start(std::string* why, const OutputLayout& screen,
                                                      const OutputLayout& tall,
                                                      const std::vector<OutputLayout>& others) {
    // The constructor is private, so make_unique cannot be used. An early return below destroys
    // the half-built desktop, and the destructor allows for a keyboard that was not started.
    std::unique_ptr<RealAppDesktop> desktop(new RealAppDesktop);
    // Kept because manPageTallRendering must use the output given here, which may differ from
    // tall().
    desktop->tall_ = tall;
    std::vector<OutputLayout> outputs = {screen, tall};
    outputs.insert(outputs.end(), others.begin(), others.end());
    desktop->session_ = CompositorSession::startSway(outputs, why);
    if (!desktop->session_) {
        return nullptr;
    }
    const CompositorSession& session = *desktop->session_;
    // HOME is the runtime directory: its .icons come first on every program's cursor path.
    if (!writeBlankCursorTheme(session.runtimeDirectory() + "/.icons", blankCursorTheme) ||
        !session.swaymsg({"seat", "*", "xcursor_theme", blankCursorTheme, "24"})) {
        *why = "cannot set a blank pointer";
        return nullptr;
    }
    // Terminals keep the size asked for, as a tall one must. On a scaled output the compositor
    // places (and at a fractional scale resamples) each window from where its edges fall: at the
    // output's corner, the terminal on the screen and its tall reference are drawn alike.
    const std::string terminals = "[app_id=\"^zentu-foot$\"]";
    if (!session.swaymsg({"for_window", terminals, "floating", "enable"}) ||
        (screen.scale != 1.0 &&
         !session.swaymsg({"for_window", terminals, "move", "position", "0", "0"}))) {
        *why = "cannot float the terminals";
        return nullptr;
    }
    desktop->footConfig_ = session.runtimeDirectory() + "/foot.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a terminal reads it. A blinking cursor would keep awaitDrawnWindow from ever seeing a still
    // window.
    std::ofstream(desktop->footConfig_) << "[main]\nfont=DejaVu Sans Mono:size=10\npad=0x0\n"
                                           "[cursor]\nblink=no\n";
    test::ProcessOptions options;
    options.stdoutMode = test::StreamMode::pipe;
    desktop->keyboard_ = session.start(session.keyboardBinary(), {}, options);
    // Waiting for this line puts the keyboard on the seat before any application can start. The
    // process then runs for as long as the desktop does.
    if (!test::awaitLine(*desktop->keyboard_, "keyboard ready")) {
        *why = "no keyboard on the seat: " + desktop->keyboard_->stderrSoFar();
        return nullptr;
    }
    return desktop;
}

// The end of its input tells the keyboard process to finish. This happens in the destructor's
// body, before the members go, so sway is still running while it does.
RealAppDesktop::~RealAppDesktop() {
    if (keyboard_) {
        keyboard_->closeStdin();
        keyboard_->waitExit();
    }
}

std::unique_ptr<test::Process>
RealAppDesktop::startApp(const OutputLayout& output, const std::string& program,
                         std::vector<std::string> args,
                         const std::map<std::string, std::optional<std::string>>& environment) {
    // Sway opens a new window on the focused output, so the focus must move before the program
    // starts.
    session_->swaymsg({"focus", "output", output.name});
    test::ProcessOptions options;
    options.environment = environment;
    // Set after the caller's environment is copied, so these two win over any value given there.
    options.environment["XCURSOR_THEME"] = blankCursorTheme;
    options.environment["XCURSOR_SIZE"] = "24";
    // Nobody reads these streams, and a pipe left unread could fill up and block the application.
    options.stdinMode = test::StreamMode::discard;
    options.stdoutMode = test::StreamMode::discard;
    options.stderrMode = test::StreamMode::discard;
    return session_->start(program, std::move(args), options);
}

std::unique_ptr<test::Process> RealAppDesktop::startChromium(const OutputLayout& output,
                                                             const std::string& url) {
    // Both browsers share the counter, so a Chromium followed by a Firefox gets chromium-profile-1
    // and firefox-profile-2. No profile is used twice on one desktop.
    const std::string profile =
        session_->runtimeDirectory() + "/chromium-profile-" + std::to_string(++profiles_);
    std::vector<std::string> args = {"--ozone-platform=wayland"};
    // Its sandbox needs user namespaces that the session's user in a container does not get.
    if (geteuid() == 0) {
        args.push_back("--no-sandbox");
    }
    for (std::string& arg : test::chromiumPageArguments(profile, url, output.layoutWidth(),
                                                        output.layoutHeight(), output.scale)) {
        args.push_back(std::move(arg));
    }
    return startApp(output, "chromium", std::move(args));
}

Result<std::unique_ptr<test::Process>> RealAppDesktop::startFirefox(const OutputLayout& output,
                                                                    const std::string& url) {
    const std::string profile =
        session_->runtimeDirectory() + "/firefox-profile-" + std::to_string(++profiles_);
    // Made by the session's user, who must write to it; user.js is only read.
    if (!session_->run("mkdir", {profile})) {
        return Error::own("cannot make the Firefox profile " + profile);
    }
    const Status written = test::writeFirefoxPreferences(profile);
    if (!written) {
        return written.error();
    }
    return startApp(output, "firefox-esr",
                    test::firefoxPageArguments(profile, url, output.width, output.height),
                    {{"MOZ_ENABLE_WAYLAND", "1"}});
}

std::unique_ptr<test::Process>
RealAppDesktop::startFoot(const OutputLayout& output, int columns, int rows,
                          std::vector<std::string> command,
                          const std::map<std::string, std::optional<std::string>>& environment) {
    // The options come first because foot takes its first other argument as the start of the
    // command to run. The app id is what the floating rule in start() matches and what
    // awaitDrawnWindow looks for.
    std::vector<std::string> args = {
        "--config=" + footConfig_, std::string("--app-id=") + footAppId,
        "--window-size-chars=" + std::to_string(columns) + "x" + std::to_string(rows)};
    args.insert(args.end(), command.begin(), command.end());
    return startApp(output, "foot", std::move(args), environment);
}

std::unique_ptr<test::Process> RealAppDesktop::startManPage(const OutputLayout& output,
                                                            const std::string& page, int rows) {
    // The row count goes both to the window and to the command, and the two must agree.
    return startFoot(output, test::manPageColumns, rows, test::manPageCommandOnceSized(page, rows),
                     test::manPageEnvironment());
}

std::optional<RealAppDesktop::TallRendering>
RealAppDesktop::manPageTallRendering(const std::string& page, int lines, int rows,
                                     std::chrono::milliseconds still) {
    // Zero or less means that the height is worked out from the number of lines.
    const int tallRows = rows > 0 ? rows : test::tallManPageRows(lines);
    // The terminal must stay in scope until the screenshot is taken; leaving the function on any
    // path drops it.
    const auto terminal =
        startFoot(tall_, test::manPageColumns, tallRows,
                  test::manPageCommandOnceSized(page, tallRows), test::tallManPageEnvironment());
    const std::optional<LayoutRect> window = awaitDrawnWindow(tall_, footAppId, still);
    if (!window) {
        return std::nullopt;
    }
    std::optional<test::DecodedImage> shot = screenshot(tall_);
    if (!shot) {
        return std::nullopt;
    }
    return TallRendering{std::move(*shot), *window};
}

std::optional<LayoutRect>
RealAppDesktop::awaitDrawnWindow(const OutputLayout& output, const std::string& appId,
                                 std::chrono::milliseconds still,
                                 const std::optional<LayoutRect>& watchedPart) {
    // One deadline covers both loops: a window that appears after 50 of the 60 seconds has 10 left
    // to come to rest.
    const auto deadline = std::chrono::steady_clock::now() + startPatience;
    std::optional<LayoutRect> window;
    while (!window && std::chrono::steady_clock::now() < deadline) {
        const CaptureRun list = runCapture(*session_, {"--windowlist"});
        const auto windows = nlohmann::json::parse(list.out, nullptr, false);
        // Output that is not JSON parses to a discarded value, not an exception, and is treated as
        // an empty list, so the loop just tries again.
        for (const auto& entry : windows.is_array() ? windows : nlohmann::json::array()) {
            const int x = static_cast<int>(entry.value("x", 0.0));
            // The output is told by x alone, as a half-open range: for tall(), 1280 up to but not
            // including 2560. When several windows match, the last one listed is taken.
            if (entry.value("name", "") == appId && x >= output.x &&
                x < output.x + output.layoutWidth()) {
                window = LayoutRect{x, static_cast<int>(entry.value("y", 0.0)),
                                    static_cast<int>(entry.value("w", 0.0)),
                                    static_cast<int>(entry.value("h", 0.0))};
            }
        }
        if (!window) {
            usleep(100000);
        }
    }
    if (!window) {
        return std::nullopt;
    }
    // The watched part of the window in the output's own pixels.
    LayoutRect watched = *window;
    if (watchedPart) {
        // The part is cut at the window's far edges: in a window 800 wide, a part at x = 100 and
        // 900 wide is watched for 700.
        watched = LayoutRect{window->x + watchedPart->x, window->y + watchedPart->y,
                             std::min(watchedPart->width, window->width - watchedPart->x),
                             std::min(watchedPart->height, window->height - watchedPart->y)};
    }
    const LayoutRect inOutput = watched.inPixels(output.x, output.y, output.scale);
    std::optional<test::DecodedImage> last;
    auto lastChange = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<test::DecodedImage> shot = screenshot(output);
        // A failed shot ends the wait at once instead of being tried again, and so does a
        // rectangle that reaches past the right or bottom of the image. The check must come before
        // the comparisons below, which index pixels without one of their own.
        if (!shot || shot->width < inOutput.x + inOutput.width ||
            shot->height < inOutput.y + inOutput.height) {
            return std::nullopt;
        }
        const auto now = std::chrono::steady_clock::now();
        // The first shot, a changed one and one of a single colour all restart the clock, so a
        // blank window never counts as still. With still at 1000 ms, the window is returned at the
        // first equal shot taken at least 1000 ms after the last restart.
        if (!last || !sameRect(*last, *shot, inOutput) || !drawn(*shot, inOutput)) {
            lastChange = now;
        } else if (now - lastChange >= still) {
            return window;
        }
        last = std::move(shot);
        usleep(100000);
    }
    return std::nullopt;
}

std::optional<test::DecodedImage> RealAppDesktop::screenshot(const OutputLayout& output) {
    const CaptureRun list = runCapture(*session_, {"--displaylist"});
    const auto displays = nlohmann::json::parse(list.out, nullptr, false);
    // The binary takes a display id while callers know the output by name, so the id is looked up
    // afresh for each shot.
    for (const auto& display : displays.is_array() ? displays : nlohmann::json::array()) {
        if (display.value("name", "") == output.name) {
            // Native pixels are needed for the image to match the coordinates inPixels gives on a
            // scaled output.
            const CaptureRun shot = runCapture(
                *session_, {"--display-id", number(display, "id"), "--pixels", "native"});
            return shot.status == test::exitCode(0) ? test::decodePng(shot.out) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The point is in the layout, not in one output: the left edge of tall() is x = 1280. The result
// tells only whether sway accepted the command.
bool RealAppDesktop::movePointer(int x, int y) {
    return session_->swaymsg({"seat", "*", "cursor", "set", std::to_string(x), std::to_string(y)})
        .has_value();
}

} // namespace zentu::wayland_e2e
