#include "tests/support/mousepad_window.h"

#include "tests/support/real_app_windows.h"

#include <filesystem>
#include <fstream>

namespace zentu::test {
namespace {

// GSettings' keyfile backend reads $XDG_CONFIG_HOME/glib-2.0/settings/keyfile: mousepad opens its
// window at the size it remembers there.
void writeWindowSize(const std::filesystem::path& configHome, int width, int height) {
    const std::filesystem::path directory = configHome / "glib-2.0" / "settings";
    std::filesystem::create_directories(directory);
    std::ofstream keyfile(directory / "keyfile");
    keyfile << "[org/xfce/mousepad/state/window]\nwidth=" << width << "\nheight=" << height
            << "\n\n[org/xfce/mousepad/preferences/window]\nremember-size=true\n";
}

} // namespace

MousepadWindow::MousepadWindow(const std::string& display, const std::string& file, int width,
                               int height, int scale) {
    const std::filesystem::path config = home_.path() / "config";
    writeWindowSize(config, width, height);
    ProcessOptions options;
    options.argv = {installedProgram("mousepad"), file};
    options.environment = {
        {"DISPLAY", display},
        {"HOME", home_.path().string()},
        {"XDG_CONFIG_HOME", config.string()},
        {"GSETTINGS_BACKEND", "keyfile"},
        {"GDK_SCALE", std::to_string(scale)},
        // No session bus: mousepad runs on its own, and nothing starts portals or a bus daemon.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home_.path() / "no-bus").string()},
        {"GTK_USE_PORTAL", "0"},
        {"NO_AT_BRIDGE", "1"}};
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    process_ = std::make_unique<Process>(options);
}

} // namespace zentu::test
