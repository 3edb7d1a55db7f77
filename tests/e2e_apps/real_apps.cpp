#include "tests/e2e_apps/real_apps.h"

#include "tests/e2e/capture_binary.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace zentu::e2e {
namespace {

// What a man page is formatted with, so the tall and the scrolled terminal show the same lines.
const std::map<std::string, std::optional<std::string>> manEnvironment = {
    {"MANWIDTH", "80"}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};

// Two instances of one application may draw a glyph's anti-aliased edge a few levels apart (xterm:
// one pixel 9 levels off in a row of an otherwise equal line); the capture's own tolerance.
constexpr int antiAliasingTolerance = 24;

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
    test::ProcessOptions options;
    options.argv = argv;
    options.environment = {{"DISPLAY", display}};
    options.stdoutMode = test::StreamMode::discard;
    options.stderrMode = test::StreamMode::discard;
    process_ = std::make_unique<test::Process>(options);
}

ManPageTerminal::ManPageTerminal(const std::string& display, const std::string& page, int columns,
                                 int rows) {
    test::ProcessOptions options;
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
    options.stdoutMode = test::StreamMode::discard;
    options.stderrMode = test::StreamMode::discard;
    process_ = std::make_unique<test::Process>(options);
}

int manPageLines(const std::string& page) {
    test::ProcessOptions options;
    options.argv = {"/usr/bin/man", "-l", page};
    options.environment = manEnvironment;
    options.environment["MANPAGER"] = "cat";
    options.stderrMode = test::StreamMode::discard;
    test::Process man(options);
    const std::string text = man.readStdoutToEnd();
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::optional<test::RootRect> windowOf(const std::string& display, const std::string& name) {
    const CaptureRun run = runCapture(display, {"--windowlist"});
    const auto windows = nlohmann::json::parse(run.out, nullptr, false);
    if (!windows.is_array()) {
        return std::nullopt;
    }
    for (const auto& window : windows) {
        if (window.value("name", "") == name) {
            return test::RootRect{
                static_cast<int>(window.value("x", 0.0)), static_cast<int>(window.value("y", 0.0)),
                static_cast<int>(window.value("w", 0.0)), static_cast<int>(window.value("h", 0.0))};
        }
    }
    return std::nullopt;
}

RowComparison compareRows(const test::DecodedImage& stitched, const test::DecodedImage& reference,
                          int referenceX, int referenceY, int rows) {
    RowComparison comparison;
    const int width = std::min(stitched.width, reference.width - referenceX);
    for (int y = 0; y < rows; ++y) {
        ++comparison.comparedRows;
        bool equal = y < stitched.height && referenceY + y < reference.height;
        for (int x = 0; x < width && equal; ++x) {
            equal = test::near(stitched.at(x, y), reference.at(referenceX + x, referenceY + y),
                               antiAliasingTolerance);
        }
        comparison.equalRows += equal ? 1 : 0;
        if (!equal) {
            auto& runs = comparison.differingRuns;
            if (!runs.empty() && runs.back().second + 1 == y) {
                runs.back().second = y;
            } else {
                runs.emplace_back(y, y);
            }
        }
    }
    return comparison;
}

} // namespace zentu::e2e
