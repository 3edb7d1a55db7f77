/*
 * Drives the capture binary and the test windows on a private KWin desktop held in the static
 * desktop_, which has to be started before anything here launches a process. Each launch gets that
 * desktop's environment, and run() builds on start() to collect one whole invocation. The window
 * list, the display ids and the check of KWin's authorisation all come from the binary's own
 * output through run(), so they show what a client of that desktop is told. Where the desktop
 * needs time to catch up, the code polls until a deadline and then records a test failure.
 */
#include "tests/kde/binary_on_kwin.h"

#include "capture/wayland/dbus/bus_owners.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::test {

// The mask drops anything above 24 bits and the zero padding keeps six digits, so 0x00FF00 gives
// "00FF00"; with the terminator that takes seven of the eight bytes.
std::string kdeColourArgument(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

void BinaryOnKWin::startDesktop(int outputCount, double scale) {
    desktop_ = new KWinSession(kdeOutputWidth, kdeOutputHeight, outputCount, scale);
    // What serves a binary KWin has not authorised.
    desktop_->startPortal();
}

void BinaryOnKWin::TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
}

void BinaryOnKWin::authorised(bool yes) {
    if (yes) {
        // KWin compares the real path of the process's executable.
        desktop_->authorise(std::filesystem::canonical(ZENTU_CAPTURE_BINARY).string());
    } else {
        desktop_->revokeAuthorisation();
    }
    // The comparison is exact, line end included.
    const std::string wanted = yes ? "trusted\n" : "not-trusted\n";
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (run({"--check-accessibility"}).out != wanted) {
        if (std::chrono::steady_clock::now() >= deadline) {
            FAIL() << "KWin did not take in the .desktop file's " << (yes ? "arrival" : "removal");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::unique_ptr<Process> BinaryOnKWin::start(std::vector<std::string> arguments,
                                             const std::string& binary) {
    ProcessOptions options;
    options.argv = {binary};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = desktop_->environment();
    return std::make_unique<Process>(std::move(options));
}

KWinRun BinaryOnKWin::run(std::vector<std::string> arguments, const std::string& input,
                          const std::string& binary) {
    const std::unique_ptr<Process> process = start(std::move(arguments), binary);
    if (!input.empty()) {
        process->writeStdin(input);
    }
    process->closeStdin();
    KWinRun result;
    // Reading to the end before waiting keeps a large output, such as a PNG, from filling the pipe
    // and blocking the child before it can exit.
    result.out = process->readStdoutToEnd();
    result.status = process->waitExit();
    result.err = process->stderrSoFar();
    return result;
}

std::string BinaryOnKWin::windowList() {
    return run({"--windowlist"}).out;
}

std::string BinaryOnKWin::displayIdAt(int x) {
    const KWinRun list = run({"--displaylist"});
    // With exceptions off, malformed output parses to a discarded value, which is no array and so
    // ends in the failure below.
    const nlohmann::json displays = nlohmann::json::parse(list.out, nullptr, false);
    if (displays.is_array()) {
        for (const nlohmann::json& display : displays) {
            if (display.value("x", -1) == x && display.value("y", -1) == 0) {
                return std::to_string(display["id"].get<std::uint32_t>());
            }
        }
    }
    ADD_FAILURE() << "no display at " << x << ",0: " << list.out << list.err;
    return "0";
}

// Waits twice: for the client to say it has drawn, then for the list to show a window of this
// title and size, so titles should differ between windows of equal size. On failure the returned
// window still owns its process but has no position filled in.
ListedWindow BinaryOnKWin::openWindow(std::uint32_t rgb, int width, int height,
                                      const std::string& title, std::vector<std::string> extra) {
    ProcessOptions options;
    options.argv = {ZENTU_WLTESTWIN_BINARY,
                    "--color",
                    kdeColourArgument(rgb),
                    "--size",
                    std::to_string(width) + "x" + std::to_string(height),
                    "--title",
                    title};
    options.argv.insert(options.argv.end(), extra.begin(), extra.end());
    options.environment = desktop_->environment();
    ListedWindow window{std::make_unique<Process>(std::move(options))};
    if (!awaitLine(*window.process, "drawn")) {
        ADD_FAILURE() << "the test window did not draw: " << window.process->stderrSoFar();
        return window;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const nlohmann::json list = nlohmann::json::parse(windowList(), nullptr, false);
        // An unparsable list counts as empty and is asked for again.
        for (const nlohmann::json& entry : list.is_array() ? list : nlohmann::json::array()) {
            if (entry.value("title", "") == title && entry.value("w", 0) == width &&
                entry.value("h", 0) == height) {
                window.x = entry["x"].get<int>();
                window.y = entry["y"].get<int>();
                window.width = width;
                window.height = height;
                return window;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the window list never showed \"" << title << "\": " << windowList();
    return window;
}

// Asks the user bus that the test process's own environment names, and gives an empty string when
// the bus or the property cannot be reached.
std::string kwinCompositingType() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) {
        return {};
    }
    const dbus::BusPtr bus(raw);
    dbus::BusError error;
    char* type = nullptr;
    if (sd_bus_get_property_string(bus.get(), "org.kde.KWin", "/Compositor",
                                   "org.kde.kwin.Compositing", "compositingType", error.get(),
                                   &type) < 0) {
        return {};
    }
    // sd-bus hands over an allocated string, so it is copied before being freed.
    std::string answer(type);
    std::free(type);
    return answer;
}

} // namespace zentu::test
