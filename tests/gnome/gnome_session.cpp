#include "tests/gnome/gnome_session.h"

#include "tests/gnome/bus_names.h"
#include "tests/gnome/session_services.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace zentu::test {

namespace {

// The portal's processes and the bus name each takes once it is ready, in start order: the
// backends before the portal that looks for them.
const std::pair<const char*, const char*> portalParts[] = {
    {"/usr/libexec/xdg-permission-store", "org.freedesktop.impl.portal.PermissionStore"},
    // Started here rather than by the bus, so it is stopped by its pid before its mount folder
    // in the runtime directory is removed.
    {"/usr/libexec/xdg-document-portal", "org.freedesktop.portal.Documents"},
    {"/usr/libexec/xdg-desktop-portal-gnome", "org.freedesktop.impl.portal.desktop.gnome"},
    {"/usr/libexec/xdg-desktop-portal-gtk", "org.freedesktop.impl.portal.desktop.gtk"},
    {"/usr/libexec/xdg-desktop-portal", "org.freedesktop.portal.Desktop"},
};

} // namespace

GnomeSession::GnomeSession(int monitorWidth, int monitorHeight, Layout layout, Placement placement)
    : width_(monitorWidth), height_(monitorHeight) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zentu-gnome-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the session directory");
    }
    root_ = pattern;
    const std::string runtime = root_ + "/runtime";
    for (const char* part : {"/runtime", "/home", "/state"}) {
        std::filesystem::create_directory(root_ + part);
        ::chmod((root_ + part).c_str(), 0700);
    }
    const bool keyFile = layout == Layout::logical || placement == Placement::centred;
    if (keyFile) {
        // Settings from a key file of the session's own, which mutter reads at start.
        const std::string settings = root_ + "/home/.config/glib-2.0/settings";
        std::filesystem::create_directories(settings);
        std::ofstream file(settings + "/keyfile");
        file << "[org/gnome/mutter]\n";
        if (layout == Layout::logical) {
            file << "experimental-features=['scale-monitor-framebuffer']\n";
        }
        if (placement == Placement::centred) {
            file << "center-new-windows=true\n";
        }
    }
    environment_ = {
        {"XDG_RUNTIME_DIR", runtime},
        {"HOME", root_ + "/home"},
        {"XDG_STATE_HOME", root_ + "/state"},
        {"XDG_CONFIG_HOME", root_ + "/home/.config"},
        {"XDG_DATA_HOME", root_ + "/home/.local/share"},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"XDG_SESSION_TYPE", "wayland"},
        // Settings live in memory, or in the session's own key file: nothing reads or writes the
        // user's dconf database.
        {"GSETTINGS_BACKEND", keyFile ? "keyfile" : "memory"},
        // No accessibility bus: GTK would have it started through the bus, outside our control.
        {"NO_AT_BRIDGE", "1"},
        {"GTK_A11Y", "none"},
        // GTK 4 draws the portal's dialogs with cairo: its GL renderer on software rendering
        // takes seconds to show a dialog (8 s against 0.7 s with GTK 4.18 on a loaded machine).
        {"GSK_RENDERER", "cairo"},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
    };
    try {
        ProcessOptions busOptions;
        busOptions.argv = {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"};
        busOptions.environment = environment_;
        busOptions.stdinMode = StreamMode::discard;
        busOptions.stderrMode = StreamMode::discard;
        bus_ = std::make_unique<Process>(busOptions);
        const std::optional<std::string> address = bus_->readLine();
        requireUp(address.has_value() && !address->empty(), "dbus-daemon");
        environment_["DBUS_SESSION_BUS_ADDRESS"] = *address;

        start({"/usr/bin/pipewire"});
        requireUp(waitForPath(runtime + "/pipewire-0", patience), "pipewire");
        start({"/usr/bin/wireplumber"});
        start({"/usr/bin/mutter", "--headless", "--wayland", "--no-x11", "--virtual-monitor",
               std::to_string(width_) + "x" + std::to_string(height_)});
        requireUp(waitForPath(runtime + "/wayland-0", patience), "mutter");
        environment_["WAYLAND_DISPLAY"] = "wayland-0";

        // This process now talks to the private desktop.
        for (const auto& [name, value] : environment_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        requireUp(waitForBusName("org.gnome.Mutter.ScreenCast", patience) &&
                      waitForBusName("org.gnome.Mutter.RemoteDesktop", patience),
                  "mutter's D-Bus services");
        startPortal();
    } catch (...) {
        stopAll();
        throw;
    }
}

GnomeSession::~GnomeSession() {
    stopAll();
}

std::string GnomeSession::tokenDirectory() const {
    return root_ + "/state/zentu-capture";
}

Process& GnomeSession::start(std::vector<std::string> argv) {
    services_.push_back(startService(std::move(argv), environment_));
    return *services_.back();
}

pid_t GnomeSession::pipeWirePid() const {
    return services_.at(0)->pid();
}

void GnomeSession::restartPipeWire() {
    const std::string runtime = *environment_.at("XDG_RUNTIME_DIR");
    services_.at(1)->stop();
    requireUp(services_.at(0)->waitExit(patience).has_value(), "the killed pipewire to end");
    // A killed PipeWire leaves its socket and lock file behind.
    std::error_code ignored;
    std::filesystem::remove(runtime + "/pipewire-0", ignored);
    std::filesystem::remove(runtime + "/pipewire-0.lock", ignored);
    services_.at(0) = startService({"/usr/bin/pipewire"}, environment_);
    requireUp(waitForPath(runtime + "/pipewire-0", patience), "pipewire");
    services_.at(1) = startService({"/usr/bin/wireplumber"}, environment_);
}

void GnomeSession::startPortal() {
    for (const auto& [program, busName] : portalParts) {
        portal_.push_back(startService({program}, environment_));
        requireUp(waitForBusName(busName, patience), program);
    }
}

void GnomeSession::restartPortal() {
    while (!portal_.empty()) {
        portal_.back()->stop();
        portal_.pop_back();
    }
    startPortal();
}

void GnomeSession::stopAll() {
    while (!portal_.empty()) {
        portal_.back()->stop();
        portal_.pop_back();
    }
    while (!services_.empty()) {
        services_.back()->stop();
        services_.pop_back();
    }
    if (bus_) {
        bus_->stop();
        bus_.reset();
    }
    if (!root_.empty()) {
        // A FUSE mount of the document portal may take a moment to go after the portal ended.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::error_code error;
        std::filesystem::remove_all(root_, error);
        while (error && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::filesystem::remove_all(root_, error);
        }
    }
}

} // namespace zentu::test
