#pragma once

// The results the portal's calls hand back in their a{sv}: the session, the restore token, the
// granted streams and devices.

#include "capture/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>
#include <vector>

namespace zentu::portal {

// One PipeWire stream the portal granted: its node and where its monitor lies in the layout.
struct GrantedStream {
    std::uint32_t nodeId = 0;
    std::optional<std::int32_t> x, y, width, height;
    std::uint32_t sourceType = 0;
};

// The results the portal's calls hand back; keys this program does not use are skipped.
struct PortalResults {
    std::optional<std::string> sessionHandle;
    std::optional<std::string> restoreToken;
    std::vector<GrantedStream> streams;
    std::optional<std::uint32_t> devices;
};

// Reads the a{sv} at the message's read position.
Result<PortalResults> readResults(sd_bus_message* message);

} // namespace zentu::portal
