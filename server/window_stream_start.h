#pragma once

#include "server/server_context.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// The arguments of "windowstreamstart <id> <width> <height> [content]".
struct WindowStreamStartRequest {
    std::string id;
    std::int64_t width = 0, height = 0;
    // The fifth word is exactly "content": the window without its frame.
    bool contentOnly = false;
};

// The request in a token list (command word first), or none when a token is missing or a size
// does not parse. Tokens after the fifth are ignored.
std::optional<WindowStreamStartRequest>
parseWindowStreamStart(const std::vector<std::string>& tokens);

// "windowstreamstart": as streamstart (reset of the scroll analysis, a running stream stopped,
// ok at once, the start left to a task), for a stream of one window's own pixels that follows it.
void handleWindowStreamStart(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
