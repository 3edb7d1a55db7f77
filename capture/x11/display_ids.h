#pragma once

// The 32-bit display identifiers: unique among the listed displays, never 0, and the same on
// every call while the monitor layout stays unchanged.

#include "capture/platform.h"

#include <cstdint>
#include <vector>

namespace zentu::x11 {

// A RandR monitor with outputs, or a CRTC driving outputs: the XID of its first output. X
// resource IDs use at most 29 bits, so these never have the top bit set.
std::uint32_t displayIdForOutput(std::uint32_t outputXid);

// A RandR monitor without outputs (`xrandr --setmonitor NAME GEOMETRY none`): its name atom with
// the top bit set (atoms use at most 29 bits too).
std::uint32_t displayIdForOutputlessMonitor(std::uint32_t nameAtom);

// A CRTC without outputs: its own XID.
std::uint32_t displayIdForCrtc(std::uint32_t crtcXid);

// A whole X screen, where RandR reports neither monitors nor CRTCs: 0xC0000000 + screen number.
std::uint32_t displayIdForScreen(int screenNumber);

} // namespace zentu::x11
