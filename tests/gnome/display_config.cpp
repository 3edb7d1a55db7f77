/*
 * Reads and changes mutter's monitor setup by running gdbus and matching patterns in the text it
 * prints. A change of scale first reads the current state, because the serial, connector and mode
 * found there go into the request. The result is then watched through the display list of the
 * binary under test.
 */
#include "tests/gnome/display_config.h"

#include "tests/support/process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace zentu::test {

namespace {

std::vector<std::string> displayConfig(const std::string& method) {
    return {"/usr/bin/gdbus",
            "call",
            "--session",
            "-d",
            "org.gnome.Mutter.DisplayConfig",
            "-o",
            "/org/gnome/Mutter/DisplayConfig",
            "-m",
            "org.gnome.Mutter.DisplayConfig." + method};
}

} // namespace

std::string outputOf(std::vector<std::string> argv) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.stdinMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    Process process(options);
    std::string out = process.readStdoutToEnd();
    // Stdout is drained before the wait, because a child blocked on a full pipe would never exit.
    // Output of a failed run is dropped, so callers can take empty as failure.
    return process.waitExit() == exitCode(0) ? out : std::string();
}

bool applyMonitorScale(double scale) {
    const std::string state = outputOf(displayConfig("GetCurrentState"));
    std::smatch serial, connector, mode;
    if (!std::regex_search(state, serial, std::regex(R"(^\(uint32 (\d+),)")) ||
        !std::regex_search(state, connector, std::regex(R"(\(\('([^']+)', 'MetaVendor')")) ||
        !std::regex_search(state, mode, std::regex(R"(\('(\d+x\d+@[0-9.]+)')"))) {
        return false;
    }
    std::vector<std::string> call = displayConfig("ApplyMonitorsConfig");
    // The serial ties the request to the state just read. The tuple holds position, scale,
    // transform 0, the primary flag and the monitor with its mode.
    call.insert(call.end(), {serial[1].str(), "1",
                             "[(0, 0, " + std::to_string(scale) + ", 0, true, [('" +
                                 connector[1].str() + "', '" + mode[1].str() + "', @a{sv} {})])]",
                             "@a{sv} {}"});
    // A method without a result still makes gdbus print "()", so success is never empty.
    return !outputOf(call).empty();
}

nlohmann::json displayAtInterfaceScale(const std::string& binary, double scale) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    nlohmann::json displays;
    while (std::chrono::steady_clock::now() < deadline) {
        // With exceptions off, empty or broken output parses to a discarded value, which is no
        // array, so the loop tries again.
        displays = nlohmann::json::parse(outputOf({binary, "--displaylist"}), nullptr, false);
        if (displays.is_array() && displays.size() == 1 && displays[0]["uiScale"] == scale) {
            return displays[0];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the display list never showed scale " << scale << ": " << displays.dump();
    return nlohmann::json::object();
}

int mutterLayoutMode() {
    std::smatch mode;
    const std::string state = outputOf(displayConfig("GetCurrentState"));
    return std::regex_search(state, mode, std::regex(R"('layout-mode': <uint32 (\d+)>)"))
               ? std::stoi(mode[1].str())
               : 0;
}

} // namespace zentu::test
