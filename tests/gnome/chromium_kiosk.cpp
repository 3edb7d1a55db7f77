/*
 * Builds Chromium's command line for one kiosk window and hands it, with the caller's environment,
 * to a Process that the caller then owns. The switches for platform, scale and sandbox come first,
 * the page's own arguments after them.
 */
#include "tests/gnome/chromium_kiosk.h"

#include "tests/support/real_app_windows.h"

#include <unistd.h>
#include <vector>

namespace zentu::test {

std::unique_ptr<Process>
startChromiumKiosk(const std::string& url, const std::string& profile, int width, int height,
                   std::map<std::string, std::optional<std::string>> environment, bool onX11,
                   double deviceScale) {
    std::vector<std::string> argv = {installedProgram("chromium"),
                                     onX11 ? "--ozone-platform=x11" : "--ozone-platform=wayland"};
    // A scale of 1.5 is written as 1.500000, since std::to_string gives six decimals.
    if (onX11 && deviceScale != 1.0) {
        argv.push_back("--force-device-scale-factor=" + std::to_string(deviceScale));
    }
    // Its sandbox needs user namespaces that a root process in a container does not get.
    if (geteuid() == 0) {
        argv.push_back("--no-sandbox");
    }
    for (std::string& argument : chromiumPageArguments(profile, url, width, height, deviceScale)) {
        argv.push_back(std::move(argument));
    }
    ProcessOptions options;
    options.argv = std::move(argv);
    options.environment = std::move(environment);
    // Nothing here reads the browser's output, and an unread pipe could fill and block it.
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    return std::make_unique<Process>(std::move(options));
}

} // namespace zentu::test
