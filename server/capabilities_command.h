#pragma once

#include "server/server_context.h"

#include <string>
#include <vector>

namespace zentu {

// "capabilities": answers with the capability report, one line of JSON without a line feed.
// Shows no dialog and injects nothing.
void handleCapabilities(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
