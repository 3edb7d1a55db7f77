#pragma once

// A headless sway set up for real applications: an ordinary output ("screen") and a very tall one
// beside it where an application shows a whole document at once (the reference a scrolling capture
// is compared with), a blank pointer (the headless backend draws the pointer into every copy) and
// a keyboard on the seat (some applications ignore the wheel without one).

#include "capture/result.h"
#include "tests/e2e_wayland/compositor_session.h"
#include "tests/support/decoded_image.h"
#include "tests/support/process.h"

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::wayland_e2e {

// A window's bounds in the layout, as --windowlist gives them.
struct LayoutRect {
    int x = 0, y = 0, width = 0, height = 0;
    // "WxH+X+Y", as --region takes it.
    std::string region() const;
    // The rectangle in the pixels of an output at that scale, relative to the layout point
    // (originX, originY) (the output's corner): each edge at round(edge * scale), as wlroots
    // draws a window's edges.
    LayoutRect inPixels(int originX, int originY, double scale) const;
};

class RealAppDesktop {
  public:
    // The app_id of the terminals startFoot starts.
    static constexpr const char* footAppId = "zentu-foot";
    // The app_id of Firefox ESR drawing natively.
    static constexpr const char* firefoxAppId = "firefox-esr";

    static const OutputLayout& screen();
    static const OutputLayout& tall();

    // None, with the reason in *why, when sway or the keyboard does not come up. The desktop has
    // the two outputs, screen() and tall() unless others are given (scaled ones, say), and any
    // further outputs beside them (a layout of mixed scales).
    static std::unique_ptr<RealAppDesktop> start(std::string* why);
    static std::unique_ptr<RealAppDesktop> start(std::string* why, const OutputLayout& screen,
                                                 const OutputLayout& tall,
                                                 const std::vector<OutputLayout>& others = {});
    ~RealAppDesktop();
    RealAppDesktop(const RealAppDesktop&) = delete;
    RealAppDesktop& operator=(const RealAppDesktop&) = delete;

    const CompositorSession& session() const { return *session_; }

    // Starts an installed program (a bare name) on the output, with the blank pointer theme and
    // the extra environment; its output is discarded. Ended by its pid when dropped.
    std::unique_ptr<test::Process>
    startApp(const OutputLayout& output, const std::string& program, std::vector<std::string> args,
             const std::map<std::string, std::optional<std::string>>& environment = {});
    // Chromium on Wayland showing the url full-screen on the output, with a fresh profile.
    std::unique_ptr<test::Process> startChromium(const OutputLayout& output,
                                                 const std::string& url);
    // Firefox ESR on Wayland showing the url full-screen on the output, with a fresh profile
    // (test::firefoxUserPreferences()); the reason when the profile cannot be made.
    Result<std::unique_ptr<test::Process>> startFirefox(const OutputLayout& output,
                                                        const std::string& url);
    // foot of columns x rows, floating at the centre of the output, running the command.
    std::unique_ptr<test::Process>
    startFoot(const OutputLayout& output, int columns, int rows, std::vector<std::string> command,
              const std::map<std::string, std::optional<std::string>>& environment);

    // foot at the centre of the output showing the man page (a roff file) in less, as
    // test::ManPageTerminal shows it in xterm: test::manPageColumns wide, `rows` rows tall.
    std::unique_ptr<test::Process> startManPage(const OutputLayout& output, const std::string& page,
                                                int rows);
    // The man page whole in foot on the desktop's tall output (its window and a screenshot of the
    // output at its own pixels),
    // the reference a capture of startManPage on the screen is compared with; none when the
    // window does not show or the screenshot fails. The terminal is gone when this returns.
    struct TallRendering {
        test::DecodedImage output;
        LayoutRect window;
    };
    // `rows` is the tall terminal's height, test::tallManPageRows(lines) unless given; the
    // screenshot is taken once the window has not changed for `still`.
    std::optional<TallRendering>
    manPageTallRendering(const std::string& page, int lines, int rows = 0,
                         std::chrono::milliseconds still = std::chrono::milliseconds(1000));

    // Waits until a window of the application (its app_id) is on the output and shows more than
    // one colour, unchanged for `still`; its bounds, or none when that does not happen in time.
    // `watchedPart` (layout pixels from the window's corner) is the part that must stay unchanged,
    // for a window that never stops changing elsewhere (animated widgets); the whole by default.
    std::optional<LayoutRect>
    awaitDrawnWindow(const OutputLayout& output, const std::string& appId,
                     std::chrono::milliseconds still,
                     const std::optional<LayoutRect>& watchedPart = std::nullopt);
    // A screenshot of the whole output at its own pixels; none when the capture failed.
    std::optional<test::DecodedImage> screenshot(const OutputLayout& output);
    // Puts the pointer at a layout point.
    bool movePointer(int x, int y);

  private:
    RealAppDesktop() = default;

    std::unique_ptr<CompositorSession> session_;
    OutputLayout tall_;
    std::unique_ptr<test::Process> keyboard_;
    std::string footConfig_;
    int profiles_ = 0;
};

} // namespace zentu::wayland_e2e
