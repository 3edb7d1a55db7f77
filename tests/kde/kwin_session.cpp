/*
 * Builds a throwaway KDE session under one temporary directory and takes it down again. The
 * constructor starts the bus, PipeWire, WirePlumber and KWin in that order, waiting for the bus,
 * PipeWire and KWin to be reachable before it goes on. The environment map ties the steps
 * together: each child is started with it as it stands at that moment, so the bus address and the
 * Wayland display are entered as soon as they exist. Only when KWin is up is the map applied to
 * the test process itself. Failure and destruction share one teardown.
 */
#include "tests/kde/kwin_session.h"

#include "tests/gnome/bus_names.h"
#include "tests/gnome/session_services.h"

#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace zentu::test {

namespace fs = std::filesystem;

namespace {

// Used three times and must agree: as KWin's --socket, as the file awaited in the runtime
// directory, and as WAYLAND_DISPLAY.
constexpr const char* socketName = "wayland-kde";
// Shared by authorise and revokeAuthorisation, so a second authorise replaces the first file.
constexpr const char* desktopFileName = "zentu-capture-under-test.desktop";

} // namespace

KWinSession::KWinSession(int outputWidth, int outputHeight, int outputCount, double scale)
    : width_(outputWidth), height_(outputHeight) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "zentu-kde-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the session directory");
    }
    root_ = pattern;
    // Owner-only access, which the XDG base directory rules demand of the runtime directory.
    for (const char* part : {"runtime", "home", "state", "bin"}) {
        fs::create_directory(root_ / part);
        ::chmod((root_ / part).c_str(), 0700);
    }
    // authorise writes here without creating the folder.
    fs::create_directories(root_ / "home/.local/share/applications");
    const fs::path runtime = root_ / "runtime";
    // An entry without a value means the variable is unset, which keeps the outer desktop's
    // displays and bus out of the session; the last two are filled in below.
    environment_ = {
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"HOME", (root_ / "home").string()},
        {"XDG_STATE_HOME", (root_ / "state").string()},
        {"XDG_CONFIG_HOME", (root_ / "home/.config").string()},
        {"XDG_DATA_HOME", (root_ / "home/.local/share").string()},
        {"XDG_CACHE_HOME", (root_ / "home/.cache").string()},
        {"XDG_CURRENT_DESKTOP", "KDE"},
        {"XDG_SESSION_TYPE", "wayland"},
        // KWin 6 admits a .desktop file only with the Plasma menu prefix set; 5.27 ignores it.
        {"XDG_MENU_PREFIX", "plasma-"},
        {"QT_QPA_PLATFORM", "wayland"},
        {"DISPLAY", std::nullopt},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
    };
    // A constructor that throws never gets its destructor run, so the handler below must stop what
    // has already started.
    try {
        // A session bus that starts no service by itself: every process of the session is one
        // this harness started and stops.
        const fs::path busConfig = root_ / "session-bus.conf";
        std::ofstream(busConfig)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << (root_ / "runtime").string()
            << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n";
        ProcessOptions busOptions;
        // --nofork keeps the daemon in the process held here, so that stopping it works;
        // --print-address=1 writes the address to standard output, where it is read next.
        busOptions.argv = {"/usr/bin/dbus-daemon", "--config-file=" + busConfig.string(),
                           "--nofork", "--print-address=1"};
        busOptions.environment = environment_;
        busOptions.stdinMode = StreamMode::discard;
        busOptions.stderrMode = StreamMode::discard;
        bus_ = std::make_unique<Process>(busOptions);
        const std::optional<std::string> address = bus_->readLine();
        requireUp(address.has_value() && !address->empty(), "dbus-daemon");
        // Has to precede every start call below, since those pass this map on.
        environment_["DBUS_SESSION_BUS_ADDRESS"] = *address;

        start({"/usr/bin/pipewire"});
        requireUp(waitForPath(runtime / "pipewire-0", patience), "pipewire");
        start({"/usr/bin/wireplumber"});

        // A plain copy carries no file capability.
        const fs::path kwin = root_ / "bin/kwin_wayland";
        fs::copy_file("/usr/bin/kwin_wayland", kwin);
        std::vector<std::string> argv = {kwin.string(),     "--virtual",
                                         "--width",         std::to_string(width_),
                                         "--height",        std::to_string(height_),
                                         "--output-count",  std::to_string(outputCount),
                                         "--socket",        socketName,
                                         "--no-lockscreen", "--no-global-shortcuts",
                                         "--no-kactivities"};
        // to_string writes 1.5 as 1.500000.
        if (scale != 1.0) {
            argv.insert(argv.end(), {"--scale", std::to_string(scale)});
        }
        start(std::move(argv));
        requireUp(waitForPath(runtime / socketName, patience), "kwin_wayland");
        environment_["WAYLAND_DISPLAY"] = socketName;

        // This process now talks to the private session.
        for (const auto& [name, value] : environment_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    } catch (...) {
        stopAll();
        throw;
    }
}

KWinSession::~KWinSession() {
    stopAll();
}

void KWinSession::authorise(const std::string& executable) {
    const fs::path file = root_ / "home/.local/share/applications" / desktopFileName;
    // Kept in the same folder, so the rename stays within one file system and replaces the target
    // in one step.
    const fs::path partial = fs::path(file).replace_extension(".part");
    {
        // The inner scope closes the stream, and so flushes it, before the rename.
        std::ofstream out(partial);
        out << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=zentu-capture under test\n"
               "Exec="
            << executable
            << "\n"
               "NoDisplay=true\n"
               "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n"
               "X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,"
               "org_kde_kwin_fake_input,zkde_screencast_unstable_v1\n";
    }
    // KWin watches the folder: it must see the file whole.
    fs::rename(partial, file);
}

void KWinSession::revokeAuthorisation() {
    // With an error code, removing a file that is not there does not throw.
    std::error_code error;
    fs::remove(root_ / "home/.local/share/applications" / desktopFileName, error);
}

void KWinSession::startPortal() {
    // In start order: the backend before the portal that looks for it.
    const std::pair<const char*, const char*> parts[] = {
        {"/usr/libexec/xdg-permission-store", "org.freedesktop.impl.portal.PermissionStore"},
        {"/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde",
         "org.freedesktop.impl.portal.desktop.kde"},
        {"/usr/libexec/xdg-desktop-portal", "org.freedesktop.portal.Desktop"},
    };
    for (const auto& [program, busName] : parts) {
        start({program});
        // Waiting for each bus name before the next start is what makes the order above hold.
        requireUp(waitForBusName(busName, patience), program);
    }
}

// The returned reference survives growth of the vector, which holds pointers, but ends with
// stopAll.
Process& KWinSession::start(std::vector<std::string> argv) {
    services_.push_back(startService(std::move(argv), environment_));
    return *services_.back();
}

// Stops the newest service first and the bus last, as the others may depend on it. A partly built
// session is fine, since each step handles only what exists.
void KWinSession::stopAll() {
    while (!services_.empty()) {
        services_.back()->stop();
        services_.pop_back();
    }
    if (bus_) {
        bus_->stop();
        bus_.reset();
    }
    if (!root_.empty()) {
        // Errors are dropped because this runs in the destructor and in the constructor's handler,
        // where a second exception would do harm.
        std::error_code error;
        fs::remove_all(root_, error);
    }
}

} // namespace zentu::test
