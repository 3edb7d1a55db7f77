/*
 * Sends the platform's capability report as one reply frame, viewing the JSON string's bytes in
 * place through a span.
 */
#include "server/capabilities_command.h"

#include <cstdint>
#include <span>

namespace zentu {

void handleCapabilities(ServerContext& context, const std::vector<std::string>&) {
    const std::string json = capabilityReportJson(context.platform.capabilities());
    context.replies.writeFrame(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
}

} // namespace zentu
