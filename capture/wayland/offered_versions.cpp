/*
 * Looks up each given interface among the connection's globals and appends its name and version,
 * as decimal text, skipping those not offered.
 */
#include "capture/wayland/offered_versions.h"

#include <string>

namespace zentu::wayland {

void addOfferedVersions(const Connection& connection, std::initializer_list<const char*> interfaces,
                        CapabilityReport& report) {
    for (const char* interface : interfaces) {
        if (const Global* global = connection.find(interface)) {
            report.versions.emplace_back(interface, std::to_string(global->version));
        }
    }
}

} // namespace zentu::wayland
