#pragma once

// How KWin decides which programs may use its privileged interfaces, and what this program tells
// the user about it. KWin offers its restricted Wayland globals and its screenshot service only
// to an executable that a .desktop file names by its real path (Exec=), listing them under
// X-KDE-Wayland-Interfaces and X-KDE-DBUS-Restricted-Interfaces.

#include <string>
#include <string_view>
#include <vector>

namespace zentu::kwin {

// The restricted Wayland globals this program uses.
inline constexpr const char* fakeInputGlobal = "org_kde_kwin_fake_input";
inline constexpr const char* windowManagementGlobal = "org_kde_plasma_window_management";
inline constexpr const char* screencastGlobal = "zkde_screencast_unstable_v1";
// Globals KWin offers every client, authorised or not, and no other compositor offers: KWin 5
// announces each output as a kde_output_device_v2, KWin 6 through kde_output_device_registry_v2
// (and no kde_output_device_v2 global at all); both offer the output management and order.
inline constexpr const char* kwin5OutputGlobal = "kde_output_device_v2";
inline constexpr const char* kwin6OutputGlobal = "kde_output_device_registry_v2";
inline constexpr const char* kwinOwnGlobals[] = {kwin5OutputGlobal, kwin6OutputGlobal,
                                                 "kde_output_management_v2", "kde_output_order_v1"};

// True when a compositor offering these globals is KWin: one of KWin's own output globals, or a
// restricted global it has granted this program.
bool offersKWinGlobals(const std::vector<std::string_view>& interfaces);
// True when these globals include one of the restricted ones: KWin found a .desktop file
// naming this executable.
bool grantsRestrictedGlobals(const std::vector<std::string_view>& interfaces);

// The two keys of the .desktop file, with the values this program needs.
inline constexpr const char* waylandInterfacesLine =
    "X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_kwin_fake_input,"
    "zkde_screencast_unstable_v1";
inline constexpr const char* dbusInterfacesLine =
    "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2";

// The real path of this process's executable (symbolic links resolved), as KWin compares it
// with Exec=; empty when it cannot be read.
std::string ownExecutable();

// What authorises `executable`, for a line on standard error.
std::string howToAuthorise(const std::string& executable);

} // namespace zentu::kwin
