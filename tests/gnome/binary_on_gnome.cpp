/*
 * Drives a real capture binary and a test window client as child processes on one desktop session
 * that the suite's tests share. Each test gets its own remote session and dialog helper. Dialogs
 * are answered on a second thread while the test thread blocks on the binary, so the answer has to
 * be started before a blocking run. Windows are located by searching the remote session's frames
 * for their colour.
 */
#include "tests/gnome/binary_on_gnome.h"

#include "capture/wayland/portal/portal_capture.h"
#include "tests/gnome/bus_names.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/xclient/page_model.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

namespace zentu::test {

namespace fs = std::filesystem;

// The box starts inverted, so the first matching pixel sets all four edges and later ones only
// widen it. Stray pixels of the same colour elsewhere stretch the box.
std::optional<ScreenArea> areaOfColour(const Image& image, std::uint32_t rgb) {
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (pixelAt(image, x, y) == rgb) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Still -1 only if no pixel matched, since x is never negative.
    if (right < 0) {
        return std::nullopt;
    }
    // The edges are inclusive, hence the + 1: columns 10 to 409 give a width of 400.
    return ScreenArea{left, top, right - left + 1, bottom - top + 1};
}

std::string colourArgument(std::uint32_t rgb) {
    char text[8];
    // The mask keeps the text to six digits, which with the terminator fit the buffer; 0x30A050
    // becomes "30A050".
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

void BinaryOnGnome::SetUpTestSuite() {
    desktop_ = new GnomeSession(gnomeMonitorWidth, gnomeMonitorHeight);
}

void BinaryOnGnome::TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
}

void BinaryOnGnome::SetUp() {
    // The desktop outlives each test, so a token saved by an earlier one would otherwise suppress
    // the dialog. A missing directory is no error here.
    fs::remove_all(desktop_->tokenDirectory());
    remote_ = std::make_unique<MutterRemote>();
    dialog_ = std::make_unique<ShareDialog>(*remote_, gnomeMonitorWidth, gnomeMonitorHeight);
}

void BinaryOnGnome::TearDown() {
    // The dialog helper was built on *remote_, so it goes first.
    dialog_.reset();
    remote_.reset();
}

std::unique_ptr<Process> BinaryOnGnome::start(std::vector<std::string> arguments,
                                              std::vector<std::string> launcher) {
    ProcessOptions options;
    // The launcher's words come first, then the binary, then its arguments; with an empty launcher
    // the binary itself is argv[0].
    options.argv = std::move(launcher);
    options.argv.push_back(ZENTU_CAPTURE_BINARY);
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = desktop_->environment();
    return std::make_unique<Process>(std::move(options));
}

BinaryRun BinaryOnGnome::run(std::vector<std::string> arguments,
                             std::vector<std::string> launcher) {
    const std::unique_ptr<Process> process = start(std::move(arguments), std::move(launcher));
    process->closeStdin();
    BinaryRun result;
    result.out = process->readStdoutToEnd(patienceWithDialog);
    result.status = process->waitExit();
    // Taken after the wait for exit, so that messages written late in the run are included.
    result.err = process->stderrSoFar();
    return result;
}

std::string BinaryOnGnome::command(Process& server, const std::string& line,
                                   std::chrono::milliseconds timeout) {
    const std::optional<std::string> reply = sendCommand(server, line, timeout);
    EXPECT_TRUE(reply) << "no reply to " << line << ": " << server.stderrSoFar();
    return reply.value_or("");
}

std::string BinaryOnGnome::displayId() {
    const BinaryRun list = run({"--displaylist"});
    // With exceptions off, malformed output parses to a discarded value, which is not an array and
    // so takes the failure branch below.
    const nlohmann::json displays = nlohmann::json::parse(list.out, nullptr, false);
    if (!displays.is_array() || displays.size() != 1) {
        ADD_FAILURE() << "not one display listed: " << list.out << list.err;
        return "0";
    }
    return std::to_string(displays[0]["id"].get<std::uint32_t>());
}

std::future<bool> BinaryOnGnome::answerDialog(std::function<bool(ShareDialog&)> how) {
    // The future's destructor waits for the task, so a discarded result blocks right here, and a
    // kept one must go before the fixture does, as the task uses dialog_.
    return std::async(std::launch::async, [this, how = std::move(how)] { return how(*dialog_); });
}

void BinaryOnGnome::grantScreenCast() {
    std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
    const BinaryRun first = run({});
    // A failed ASSERT leaves only this function, so callers check HasFailure() before going on.
    ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close";
    ASSERT_EQ(first.status, exitCode(0)) << first.err;
    ASSERT_TRUE(fs::exists(tokenFile()));
}

ShownWindow BinaryOnGnome::openWindow(std::uint32_t rgb, int width, int height) {
    return showWindow({"--color", colourArgument(rgb)}, rgb, width, height);
}

ShownWindow BinaryOnGnome::openPage(int width, int height, int pageHeight, int stepPx) {
    // The page's background fills the window's margins: its box is the window.
    return showWindow({"--page", std::to_string(pageHeight) + ":" + std::to_string(stepPx)},
                      testwin::PageModel::backgroundRgb, width, height);
}

ShownWindow BinaryOnGnome::showWindow(std::vector<std::string> arguments, std::uint32_t rgb,
                                      int width, int height) {
    ProcessOptions options;
    options.argv = {ZENTU_WLTESTWIN_BINARY, "--size",
                    std::to_string(width) + "x" + std::to_string(height)};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = desktop_->environment();
    ShownWindow window{std::make_unique<Process>(std::move(options)), {}};
    const std::string drawn = "drawn " + std::to_string(width) + " " + std::to_string(height);
    if (!awaitLine(*window.process, drawn)) {
        ADD_FAILURE() << "the test window did not draw: " << window.process->stderrSoFar();
        return window;
    }
    // Mutter chooses the place and may animate the window in: wait for it whole.
    const bool shown = remote_->waitForFrame(
        [&](const Image& image) {
            const std::optional<ScreenArea> area = areaOfColour(image, rgb);
            // An exact size match rejects frames where the window is still scaled, clipped or
            // partly covered at an edge.
            if (area && area->width == width && area->height == height) {
                window.area = *area;
                return true;
            }
            return false;
        },
        patience);
    // The failure is not fatal: the caller gets the running process with an all-zero area.
    if (!shown) {
        ADD_FAILURE() << "mutter did not show the test window whole";
    }
    return window;
}

fs::path BinaryOnGnome::tokenFile() {
    return fs::path(desktop_->tokenDirectory()) / screenOnlyGrantTokenName();
}

std::string BinaryOnGnome::tokenOnDisk() {
    // Extraction stops at whitespace, so the trailing newline is dropped; a file that cannot be
    // opened yields an empty string.
    std::string token;
    std::ifstream(tokenFile()) >> token;
    return token;
}

} // namespace zentu::test
