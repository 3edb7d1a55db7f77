#pragma once

#include "capture/result.h"
#include "tests/support/process.h"
#include "tests/support/settled_screen.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::test {

// Where a Debian application is installed; empty when it is not.
std::string installedProgram(const std::string& name);

// Chromium's options (after the program) for one page in a kiosk window of width x height (layout
// pixels) at the top-left corner, drawn at scale 1 or, for another device scale, at the
// compositor's, with the fresh profile directory and no network or background activity.
std::vector<std::string> chromiumPageArguments(const std::string& profile, const std::string& url,
                                               int width, int height, double deviceScale = 1.0);

// Chromium showing one page in a kiosk window of width x height at the top-left corner, with a
// fresh profile and no network or background activity; alive while this lives, ended by its pid.
// On X11 the page is drawn at the forced device scale ("1", "1.25", "2"...): the window is then
// width x height layout pixels, that many times as large on the screen.
class ChromiumPage {
  public:
    ChromiumPage(const std::string& display, const std::string& url, int width, int height,
                 const std::string& forcedDeviceScale = "1");
    Process& process() { return *process_; }

  private:
    TemporaryDirectory profile_;
    std::unique_ptr<Process> process_;
};

// The preferences (user.js) of a throwaway Firefox profile: no first-run, welcome or what's-new
// pages, no telemetry or data-reporting notice, no session restore, no default-browser check, no
// background network traffic, one device pixel per CSS pixel. Smooth scrolling is left as Firefox
// ships it.
const std::string& firefoxUserPreferences();

// Writes firefoxUserPreferences() as user.js into the profile directory (which must exist), with
// devicePixelsPerPx device pixels per CSS pixel (layout.css.devPixelsPerPx) in place of one.
Status writeFirefoxPreferences(const std::filesystem::path& profile,
                               double devicePixelsPerPx = 1.0);

// Firefox's options (after the program) for one page in a kiosk window of width x height, with the
// profile directory and no remote control of (or by) other Firefox instances. Without a window
// manager the window keeps this size at the top-left corner; a compositor makes it full-screen.
std::vector<std::string> firefoxPageArguments(const std::string& profile, const std::string& url,
                                              int width, int height);

// Firefox showing one page in a kiosk window of width x height at the top-left corner, with a fresh
// profile (firefoxUserPreferences()); alive while this lives, ended by its pid.
class FirefoxPage {
  public:
    // Firefox started, drawing devicePixelsPerPx device pixels per CSS pixel; the reason when its
    // profile cannot be written.
    static Result<std::unique_ptr<FirefoxPage>> start(const std::string& display,
                                                      const std::string& url, int width, int height,
                                                      double devicePixelsPerPx = 1.0);
    Process& process() { return *process_; }

  private:
    FirefoxPage() = default;

    TemporaryDirectory profile_;
    std::unique_ptr<Process> process_;
};

// xterm of columns x rows at the top-left corner showing a man page (a roff file) in less, which
// scrolls three lines per wheel click; the page is formatted 80 columns wide whatever the
// terminal's size.
class ManPageTerminal {
  public:
    ManPageTerminal(const std::string& display, const std::string& page, int columns, int rows);

  private:
    std::unique_ptr<Process> process_;
};

// What a man page is formatted with and shown by (less, three lines per wheel click), so that
// terminals of any size show the same lines; merged into a terminal's environment.
const std::map<std::string, std::optional<std::string>>& manPageEnvironment();
// The same for a terminal taller than the page (a reference rendering): less paints its first
// screen from the top line down. Without that, less 668 (Debian 13) paints a page shorter than
// the terminal by scrolling it up from the bottom row, so the page sits as many rows lower as the
// terminal has spare, until some later repaint (a resize on the way) puts it at the top.
const std::map<std::string, std::optional<std::string>>& tallManPageEnvironment();

// The number of lines of a man page (a roff file) formatted as ManPageTerminal formats it.
int manPageLines(const std::string& page);

// The command a terminal runs to show a man page (a roff file) in less.
std::vector<std::string> manPageCommand(const std::string& page);
// The same, started only once the terminal is manPageColumns x rows (after 5 s without that size,
// anyway). foot starts its child on a terminal of 80x24 and gives it the asked size a moment
// later; a less that read the size before that and was not yet listening for the change keeps
// drawing 24 lines in the bigger window.
std::vector<std::string> manPageCommandOnceSized(const std::string& page, int rows);

// The terminal a man page is scrolled in: manPageColumns x manPageScreenRows on an ordinary screen
// or output; its reference is the same page in a terminal of tallManPageRows(lines) rows.
inline constexpr int manPageColumns = 90;
inline constexpr int manPageScreenRows = 40;
// One terminal row more than the page has lines: all of it, then the prompt.
int tallManPageRows(int lines);
// An Xvfb screen ("WxHxD") tall enough for an xterm of tallManPageRows(lines) rows.
std::string tallManPageScreen(int lines);
// Where an xterm at the top-left corner shows the page's text: waited on until it stays the same.
inline constexpr RootRect manPageTextArea{0, 0, 600, 400};
// The pixels of xterm's border below its last text row.
inline constexpr int xtermBorderBelow = 4;
// The rows of a tall terminal window (of tallManPageRows(lines) rows) that a capture is compared
// with: the prompt reads differently (it names the line at the top), so its row and the border
// below it (borderBelow pixels) are left out.
int manPageComparedRows(int tallWindowHeight, int lines, int borderBelow);

} // namespace zentu::test
