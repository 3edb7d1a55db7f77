#pragma once

// The versions of the globals a compositor offers, for the capability report.

#include "capture/capability_report.h"
#include "capture/wayland/connection.h"

#include <initializer_list>

namespace zentu::wayland {

// Adds each of the interfaces the compositor offers, with the version it offers, in order.
void addOfferedVersions(const Connection& connection, std::initializer_list<const char*> interfaces,
                        CapabilityReport& report);

} // namespace zentu::wayland
