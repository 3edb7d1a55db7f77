#include "capture/wayland/kwin/authorisation.h"

#include <filesystem>
#include <system_error>

namespace zentu::kwin {

std::string ownExecutable() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string howToAuthorise(const std::string& executable) {
    const std::string named = executable.empty() ? "this program's executable" : executable;
    return "a .desktop file in ~/.local/share/applications or /usr/share/applications with Exec=" +
           named + ", " + waylandInterfacesLine + " and " + dbusInterfacesLine +
           " authorises it (the package installs one; " + named +
           " --install-kde-authorisation writes one naming this path)";
}

} // namespace zentu::kwin
