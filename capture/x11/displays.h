#pragma once

// The displays of an X connection: RandR monitors of every screen.

#include "capture/platform.h"
#include "capture/x11/connection.h"

#include <cstdint>
#include <vector>

namespace zentu::x11 {

// Every display of every screen, screens in number order, each screen's displays in RandR's
// order. Per screen: RandR 1.5 monitors, else active CRTCs, else the whole screen. Where no screen
// has a RandR primary output, the main display (mainDisplayId) is marked primary.
std::vector<Display> listDisplays(const Connection& connection);

// Adds, to every screen of `perScreen` (one entry per screen) that has no display yet, the
// displays of its active RandR CRTCs: what a server before RandR 1.5, or one listing no monitor,
// offers. Ids come from the CRTC's first output, as a monitor's do, so they match across servers.
void addCrtcDisplays(const Connection& connection, std::vector<std::vector<Display>>& perScreen);

// The primary display of the default screen, else its first display, else 0.
std::uint32_t mainDisplayId(const std::vector<Display>& displays, int defaultScreen);

// Marks the main display primary when no display is: a server without a RandR primary output
// (Xvfb, a bare X server) still has the display a single shot takes by default, and a host looking
// for the primary display finds that one.
void markMainDisplayPrimary(std::vector<Display>& displays, int defaultScreen);

} // namespace zentu::x11
