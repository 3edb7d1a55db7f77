#pragma once

#include "server/server_context.h"

#include <string>
#include <vector>

namespace zentu {

// Empties the stream slots at once, asks the stream to stop and waits for its confirmation at
// most timeoutSeconds. Nothing to stop returns at once.
void stopStream(ServerContext& context, double timeoutSeconds);

// "streamstop": stops the stream (at most 3 s) and answers ok.
void handleStreamStop(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
