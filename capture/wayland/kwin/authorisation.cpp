#include "capture/wayland/kwin/authorisation.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zentu::kwin {

namespace {

bool offersAny(const std::vector<std::string_view>& interfaces,
               std::initializer_list<std::string_view> wanted) {
    return std::ranges::any_of(interfaces, [&](std::string_view offered) {
        return std::ranges::find(wanted, offered) != wanted.end();
    });
}

} // namespace

bool grantsRestrictedGlobals(const std::vector<std::string_view>& interfaces) {
    return offersAny(interfaces, {fakeInputGlobal, windowManagementGlobal, screencastGlobal});
}

bool offersKWinGlobals(const std::vector<std::string_view>& interfaces) {
    return grantsRestrictedGlobals(interfaces) ||
           std::ranges::any_of(kwinOwnGlobals, [&](std::string_view own) {
               return std::ranges::find(interfaces, own) != interfaces.end();
           });
}

std::string ownExecutable() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
    // Empty on failure, which howToAuthorise replaces with a generic phrase so the hint still
    // reads as a sentence.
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
