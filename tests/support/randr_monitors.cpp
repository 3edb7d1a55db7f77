/*
 * Arranges monitors on an X display by running xrandr as a child process. Both public functions
 * build argument lists for runXrandr, which waits for the program to end, and they hand its error
 * text on, empty meaning success. The first failed run ends the work, and changes made by earlier
 * runs stay in place.
 */
#include "tests/support/randr_monitors.h"

#include "tests/support/process.h"

namespace zentu::test {

namespace {

// Runs xrandr with the arguments; empty on success, else its stderr and exit status.
std::string runXrandr(const std::string& display, std::vector<std::string> arguments) {
    ProcessOptions options;
    options.argv = {"/usr/bin/xrandr"};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = {{"DISPLAY", display}};
    options.stdinMode = StreamMode::discard;
    Process xrandr(options);
    const auto status = xrandr.waitExit();
    // A run that outlasts the wait has no status, which compares unequal to exit 0 and is reported
    // as "no exit".
    if (status == exitCode(0)) {
        return {};
    }
    return "xrandr failed (" + (status ? describe(*status) : std::string("no exit")) +
           "): " + xrandr.stderrSoFar();
}

// xrandr's monitor geometry: W/MMxH/MM+X+Y, with a plausible physical size of 96 dpi.
std::string monitorGeometry(int x, int y, int width, int height) {
    // 25.4 mm an inch over 96 dpi, kept in integers: 1920 pixels give 508 mm, and 800 give 211
    // after truncation.
    auto millimetres = [](int pixels) { return std::to_string(pixels * 254 / 960); };
    return std::to_string(width) + "/" + millimetres(width) + "x" + std::to_string(height) + "/" +
           millimetres(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

} // namespace

std::string splitScreenIntoTwoMonitors(const std::string& display, int screenWidth,
                                       int screenHeight) {
    // The right monitor takes the remainder, so an odd width leaves no gap: 1281 splits into 640
    // and 641.
    const int half = screenWidth / 2;
    std::string error = runXrandr(display, {"--setmonitor", "zentu-left",
                                            monitorGeometry(0, 0, half, screenHeight), "screen"});
    if (error.empty()) {
        error = runXrandr(display,
                          {"--setmonitor", "zentu-right",
                           monitorGeometry(half, 0, screenWidth - half, screenHeight), "none"});
    }
    return error;
}

std::string placeOutputs(const std::string& display, const std::vector<OutputPlacement>& outputs) {
    std::vector<std::string> arguments;
    for (const OutputPlacement& output : outputs) {
        const std::string mode = std::to_string(output.width) + "x" + std::to_string(output.height);
        // The mode has to be attached to the output before --mode can select it, so this runs
        // ahead of the final call.
        if (std::string error = runXrandr(display, {"--addmode", output.name, mode});
            !error.empty()) {
            return error;
        }
        arguments.insert(arguments.end(),
                         {"--output", output.name, "--mode", mode, "--pos",
                          std::to_string(output.x) + "x" + std::to_string(output.y)});
        // Comparing addresses picks out the first element, which works because the loop variable
        // is a reference into the vector.
        if (&output == &outputs.front()) {
            arguments.push_back("--primary");
        }
    }
    // One run places all the outputs together, after each has its mode.
    return runXrandr(display, arguments);
}

} // namespace zentu::test
