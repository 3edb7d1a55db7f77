#pragma once

#include "server/server_context.h"

#include <string>
#include <vector>

namespace zentu {

// "streamframe [jpeg]": the newest stream frame as PNG, or as JPEG at quality 0.88, waiting for
// one while the stream starts; a timeout error reply says whether a stream was installed.
void handleStreamFrame(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
