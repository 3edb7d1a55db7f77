#include "tests/support/real_app_windows.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>
#include <vector>

namespace zentu::test {
namespace {

// What a man page is formatted with, so the tall and the scrolled terminal show the same lines.
const std::map<std::string, std::optional<std::string>> manEnvironment = {
    {"MANWIDTH", "80"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};

} // namespace

std::string installedProgram(const std::string& name) {
    const std::string path = "/usr/bin/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}

ChromiumPage::ChromiumPage(const std::string& display, const std::string& url, int width,
                           int height) {
    std::vector<std::string> argv{installedProgram("chromium"),
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-extensions",
                                  "--password-store=basic",
                                  "--force-device-scale-factor=1",
                                  "--user-data-dir=" + profile_.path().string(),
                                  "--kiosk",
                                  "--window-position=0,0",
                                  "--window-size=" + std::to_string(width) + "," +
                                      std::to_string(height),
                                  url};
    // Its sandbox needs user namespaces that a root process in a container does not get.
    if (geteuid() == 0) {
        argv.insert(argv.begin() + 1, "--no-sandbox");
    }
    ProcessOptions options;
    options.argv = argv;
    options.environment = {{"DISPLAY", display}};
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    process_ = std::make_unique<Process>(options);
}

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
                    "-e",
                    "man",
                    "-l",
                    page};
    options.environment = manEnvironment;
    options.environment["DISPLAY"] = display;
    options.environment["MANPAGER"] = "less --mouse --wheel-lines=3";
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    process_ = std::make_unique<Process>(options);
}

int manPageLines(const std::string& page) {
    ProcessOptions options;
    options.argv = {"/usr/bin/man", "-l", page};
    options.environment = manEnvironment;
    options.environment["MANPAGER"] = "cat";
    options.stderrMode = StreamMode::discard;
    Process man(options);
    const std::string text = man.readStdoutToEnd();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace zentu::test
