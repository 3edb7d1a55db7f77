#pragma once

// The a{sv} dictionaries ("vardicts") the portal takes as options and hands back as results.

#include "capture/result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <systemd/sd-bus.h>
#include <variant>
#include <vector>

namespace zentu::portal {

// One option of a portal call: a string, an unsigned number or a flag.
struct Option {
    std::string key;
    std::variant<std::string, std::uint32_t, bool> value;
};
using Options = std::vector<Option>;

// Appends the options to the message as one a{sv}; a negative errno on failure.
int appendOptions(sd_bus_message* message, const Options& options);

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
