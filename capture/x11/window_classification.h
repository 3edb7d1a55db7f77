#pragma once

// Pure rules that turn a window's properties into what the capture reports: its application,
// its layer and whether it is on the current desktop.

#include "capture/platform.h"
#include "capture/x11/atoms.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentu::x11 {

// Layers, in the sense of a stacking band: ordinary windows are 0, windows kept above others 3,
// and everything that is not an application window lies outside 0 to 5.
namespace layer {
inline constexpr int desktop = -1;
inline constexpr int normal = 0;
inline constexpr int above = 3;
inline constexpr int dock = 20;
inline constexpr int tornOffMenu = 24;
inline constexpr int notification = 25;
inline constexpr int popupMenu = 101;
inline constexpr int tooltip = 102;
inline constexpr int dragAndDrop = 500;
} // namespace layer

// The application of a window: name = WM_CLASS class; bundle identifier = _GTK_APPLICATION_ID
// when set and not empty, else the WM_CLASS instance. None without WM_CLASS.
std::optional<Application>
applicationOf(const std::optional<std::pair<std::string, std::string>>& wmClassInstanceAndClass,
              const std::optional<std::string>& gtkApplicationId);

// The layer of a window from its _NET_WM_WINDOW_TYPE list (first known type wins), its
// _NET_WM_STATE list and whether it bypasses the window manager (override-redirect).
int layerOf(const std::vector<std::uint32_t>& windowTypes, const std::vector<std::uint32_t>& states,
            bool overrideRedirect, const Atoms& atoms);

// True for a desktop window (the one drawing the desktop background and icons).
bool isDesktopWindow(const std::vector<std::uint32_t>& windowTypes, const Atoms& atoms);

// _NET_WM_DESKTOP value meaning "on every desktop".
inline constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// True when the window is on the current desktop: either value unknown, the same desktop, or
// the window is on all desktops.
bool isOnCurrentDesktop(std::optional<std::uint32_t> windowDesktop,
                        std::optional<std::uint32_t> currentDesktop);

} // namespace zentu::x11
