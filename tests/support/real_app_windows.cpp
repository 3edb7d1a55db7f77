/*
 * Builds the command lines, environments and profiles that put a browser page or a man page on a
 * test display, and starts them as child processes. The browser argument builders return options
 * without the program, so the starters put the program's path in front before handing everything
 * to Process. The browser classes own a temporary profile directory next to the process that uses
 * it. The man page helpers share one environment and one row formula, so that line count,
 * terminal, screen size and compared rows agree with one another.
 */
#include "tests/support/real_app_windows.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace zentu::test {

// Built once, on the first call, and handed out by reference; callers that need more variables
// change a copy, as ManPageTerminal does. The values are optional because the same map type can
// also name a variable to be left out, which FirefoxPage::start does with std::nullopt.
const std::map<std::string, std::optional<std::string>>& manPageEnvironment() {
    static const std::map<std::string, std::optional<std::string>> environment = {
        {"MANWIDTH", "80"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", "C.UTF-8"},
        {"MANPAGER", "less --mouse --wheel-lines=3"}};
    return environment;
}

// Copies the shared map and replaces one entry, so the width and the locale stay the same and the
// count from manPageLines() holds for this terminal too.
const std::map<std::string, std::optional<std::string>>& tallManPageEnvironment() {
    static const std::map<std::string, std::optional<std::string>> environment = [] {
        std::map<std::string, std::optional<std::string>> tall = manPageEnvironment();
        tall["MANPAGER"] = "less --clear-screen --mouse --wheel-lines=3";
        return tall;
    }();
    return environment;
}

// Looks in /usr/bin alone, not along PATH. A symbolic link is followed, so one whose target is
// gone counts as not installed.
std::string installedProgram(const std::string& name) {
    const std::string path = "/usr/bin/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}

// The URL stays last and the scale option, when there is one, comes first; the ChromiumPage
// constructor relies on that front position.
std::vector<std::string> chromiumPageArguments(const std::string& profile, const std::string& url,
                                               int width, int height, double deviceScale) {
    std::vector<std::string> arguments = {"--disable-gpu",
                                          "--no-first-run",
                                          "--no-default-browser-check",
                                          "--disable-background-networking",
                                          "--disable-component-update",
                                          "--disable-sync",
                                          "--disable-extensions",
                                          "--password-store=basic",
                                          "--user-data-dir=" + profile,
                                          "--kiosk",
                                          "--window-position=0,0",
                                          "--window-size=" + std::to_string(width) + "," +
                                              std::to_string(height),
                                          url};
    // At scale 1 the page is drawn at 1 whatever the desktop says; on a scaled output Chromium
    // follows the compositor's scale (forcing it as well doubles it on newer Chromium).
    if (deviceScale == 1.0) {
        arguments.insert(arguments.begin(), "--force-device-scale-factor=1");
    }
    return arguments;
}

// Leaves the scale of chromiumPageArguments() at its default of 1, so that there is a scale option
// in front to overwrite. With "1.25" and no root user the list becomes the program,
// --force-device-scale-factor=1.25, --disable-gpu and so on up to the URL.
ChromiumPage::ChromiumPage(const std::string& display, const std::string& url, int width,
                           int height, const std::string& forcedDeviceScale) {
    std::vector<std::string> argv =
        chromiumPageArguments(profile_.path().string(), url, width, height);
    // At scale 1 the arguments start with the forced scale; another one replaces it.
    argv.front() = "--force-device-scale-factor=" + forcedDeviceScale;
    // Has to follow the replacement above: from here on the front is the program and no longer the
    // scale option.
    argv.insert(argv.begin(), installedProgram("chromium"));
    // Its sandbox needs user namespaces that a root process in a container does not get.
    if (geteuid() == 0) {
        argv.insert(argv.begin() + 1, "--no-sandbox");
    }
    ProcessOptions options;
    options.argv = argv;
    options.environment = {{"DISPLAY", display}};
    // Nobody reads the browser's output here, and a pipe left unread would block the child once it
    // is full.
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    process_ = std::make_unique<Process>(options);
}

// The adjacent literals form one text that ends with a line feed, so writeFirefoxPreferences() can
// append another preference on a line of its own.
const std::string& firefoxUserPreferences() {
    static const std::string preferences =
        // No first-run, welcome or what's-new pages, no default-browser question.
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
        "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
        "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
        "user_pref(\"browser.startup.page\", 0);\n"
        "user_pref(\"browser.uitour.enabled\", false);\n"
        // No telemetry, and no notice about data reporting over the page.
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
        "user_pref(\"datareporting.policy.dataSubmissionPolicyBypassNotification\", true);\n"
        "user_pref(\"datareporting.policy.firstRunURL\", \"\");\n"
        "user_pref(\"datareporting.healthreport.uploadEnabled\", false);\n"
        "user_pref(\"toolkit.telemetry.enabled\", false);\n"
        "user_pref(\"toolkit.telemetry.unified\", false);\n"
        "user_pref(\"toolkit.telemetry.archive.enabled\", false);\n"
        "user_pref(\"app.normandy.enabled\", false);\n"
        "user_pref(\"app.shield.optoutstudies.enabled\", false);\n"
        // No session restore.
        "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
        "user_pref(\"browser.warnOnQuit\", false);\n"
        // No background network traffic.
        "user_pref(\"app.update.auto\", false);\n"
        "user_pref(\"extensions.update.enabled\", false);\n"
        "user_pref(\"extensions.getAddons.cache.enabled\", false);\n"
        "user_pref(\"browser.safebrowsing.malware.enabled\", false);\n"
        "user_pref(\"browser.safebrowsing.phishing.enabled\", false);\n"
        "user_pref(\"browser.safebrowsing.downloads.enabled\", false);\n"
        "user_pref(\"network.captive-portal-service.enabled\", false);\n"
        "user_pref(\"network.connectivity-service.enabled\", false);\n"
        // One device pixel per CSS pixel, as Chromium is started.
        "user_pref(\"layout.css.devPixelsPerPx\", \"1\");\n";
    return preferences;
}

// Has to run before Firefox starts, which reads user.js at startup; a user.js already there is
// overwritten. With 1.25 the file holds layout.css.devPixelsPerPx twice, first "1" and then
// "1.25"; with 1.0 the first stands alone.
Status writeFirefoxPreferences(const std::filesystem::path& profile, double devicePixelsPerPx) {
    const std::filesystem::path file = profile / "user.js";
    std::ofstream out(file);
    out << firefoxUserPreferences();
    if (devicePixelsPerPx != 1.0) {
        // A later line of user.js overrides an earlier one.
        std::ostringstream scale;
        // Under a global locale with a decimal comma, 1.25 would otherwise be written as 1,25.
        scale.imbue(std::locale::classic());
        scale << devicePixelsPerPx;
        out << "user_pref(\"layout.css.devPixelsPerPx\", \"" << scale.str() << "\");\n";
    }
    // Closing flushes what is still buffered, so a write that fails this late, as on a full disk,
    // is seen by the check below. A failed open shows there too, because the stream keeps its fail
    // state.
    out.close();
    if (!out) {
        return Error::own("cannot write " + file.string());
    }
    return Done{};
}

std::vector<std::string> firefoxPageArguments(const std::string& profile, const std::string& url,
                                              int width, int height) {
    return {"-profile",   profile,
            "-no-remote", "-kiosk",
            "-width",     std::to_string(width),
            "-height",    std::to_string(height),
            url};
}

// The object is made first because it owns the profile directory that is written to; when writing
// fails, the return destroys it and the directory goes with it. A page that is handed out has its
// process set, which process() depends on.
Result<std::unique_ptr<FirefoxPage>> FirefoxPage::start(const std::string& display,
                                                        const std::string& url, int width,
                                                        int height, double devicePixelsPerPx) {
    // std::make_unique could not reach the private constructor.
    std::unique_ptr<FirefoxPage> page(new FirefoxPage);
    const Status written = writeFirefoxPreferences(page->profile_.path(), devicePixelsPerPx);
    if (!written) {
        return written.error();
    }
    std::vector<std::string> argv =
        firefoxPageArguments(page->profile_.path().string(), url, width, height);
    argv.insert(argv.begin(), installedProgram("firefox-esr"));
    ProcessOptions options;
    options.argv = argv;
    // Only the X display: a Wayland session's variables left in the environment (a benchmark
    // that drove sway before) would send Firefox there, or into that session's home.
    options.environment = {{"DISPLAY", display},
                           {"MOZ_ENABLE_WAYLAND", std::nullopt},
                           {"WAYLAND_DISPLAY", std::nullopt},
                           {"SWAYSOCK", std::nullopt},
                           {"XDG_RUNTIME_DIR", std::nullopt},
                           {"HOME", page->profile_.path().string()}};
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    page->process_ = std::make_unique<Process>(options);
    return page;
}

// xterm takes everything after -e as the command to run, so the words of manPageCommand() must
// come last. 90 columns and 40 rows give 90x40+0+0: the size in character cells, the offset in
// pixels.
ManPageTerminal::ManPageTerminal(const std::string& display, const std::string& page, int columns,
                                 int rows) {
    ProcessOptions options;
    options.argv = {installedProgram("xterm"),
                    "-geometry",
                    std::to_string(columns) + "x" + std::to_string(rows) + "+0+0",
                    "-fa",
                    "DejaVu Sans Mono",
                    "-fs",
                    "10",
                    "-e"};
    for (std::string& word : manPageCommand(page)) {
        options.argv.push_back(std::move(word));
    }
    options.environment = manPageEnvironment();
    options.environment["DISPLAY"] = display;
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    process_ = std::make_unique<Process>(options);
}

// Has man write the formatted page to stdout through cat and counts the line feeds, blank lines
// included: "a\n\nb\n" gives 3. No output gives 0.
int manPageLines(const std::string& page) {
    ProcessOptions options;
    options.argv = {"/usr/bin/man", "-l", page};
    options.environment = manPageEnvironment();
    options.environment["MANPAGER"] = "cat";
    options.stderrMode = StreamMode::discard;
    Process man(options);
    const std::string text = man.readStdoutToEnd();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// With -l the argument is a file to format, not a page name to look up.
std::vector<std::string> manPageCommand(const std::string& page) {
    return {"man", "-l", page};
}

std::vector<std::string> manPageCommandOnceSized(const std::string& page, int rows) {
    // stty prints the rows before the columns, so 40 rows are waited for as "40 90".
    const std::string size = std::to_string(rows) + " " + std::to_string(manPageColumns);
    // The last "sh" becomes the script's $0, so that the words appended below start at $1 and "$@"
    // is the whole command; without it "man" would be taken as $0 and dropped. The exec puts man
    // in the shell's place under the same pid.
    std::vector<std::string> command = {
        "sh", "-c",
        "i=0; until [ \"$(stty size 2>/dev/null)\" = \"" + size +
            "\" ] || [ $i -ge 100 ]; do sleep 0.05; i=$((i+1)); done; exec \"$@\"",
        "sh"};
    for (std::string& word : manPageCommand(page)) {
        command.push_back(std::move(word));
    }
    return command;
}

// Both the screen size and the compared rows build on this, so a change here moves them together.
// 200 lines give 201 rows.
int tallManPageRows(int lines) {
    return lines + 1;
}

// Reckons 20 pixels for a row and 100 to spare: 200 lines give 20 * 201 + 100 = 4120, so
// "1024x4120x24". A font with taller rows could outgrow the screen.
std::string tallManPageScreen(int lines) {
    return "1024x" + std::to_string(20 * tallManPageRows(lines) + 100) + "x24";
}

// The integer division drops the borders as long as they have fewer pixels together than the
// terminal has rows. For 200 lines, 201 rows of 17 pixels and 8 pixels of border make 3425; 3425 /
// 201 gives 17, and 3425 - 17 - 4 leaves 3404, counted from the window's top edge.
int manPageComparedRows(int tallWindowHeight, int lines, int borderBelow) {
    const int lineHeight = tallWindowHeight / tallManPageRows(lines);
    return tallWindowHeight - lineHeight - borderBelow;
}

} // namespace zentu::test
