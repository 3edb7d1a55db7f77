#pragma once

// Display identifiers and the primary rule for Wayland outputs. Pure, so they are tested without
// a compositor.

#include "capture/platform.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zentu::wayland {

// What identifies a monitor across reconnections: the connector name, the maker and the model.
// (wl_output carries no serial number.)
struct OutputIdentity {
    std::string_view connector;
    std::string_view make;
    std::string_view model;
};

// A stable 32-bit hash of the identity (FNV-1a over the fields, each ended by a zero byte), never
// 0: the same monitor on the same connector keeps its id across runs and compositor restarts.
std::uint32_t displayIdFor(const OutputIdentity& identity);

// Marks the primary display: the one whose logical position is (0, 0), else the first.
void markPrimary(std::vector<Display>& displays);

} // namespace zentu::wayland
