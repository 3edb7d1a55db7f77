#pragma once

#include "server/server_context.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// A capture request line: display identifier (token 0), optional width and height.
struct CaptureRequest {
    std::optional<std::uint32_t> displayId;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
};

CaptureRequest parseCaptureRequest(const std::vector<std::string>& tokens);

// Stops a stream left running (at most 1 s, with a notice), then runs `capture` on a task and
// answers with its PNG as a data reply, or an error reply with its reason. Every still capture
// command answers through here, so replies never interleave.
void answerWithStill(ServerContext& context, std::function<Result<EncodedImage>()> capture);

// Any line whose first word is no command: stops a stream left running (at most 1 s), then
// answers with the PNG of the display, or an error reply with the reason.
void handleCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens);

// "nativecapture [display] [width] [height]": a capture request whose absent sizes are the
// display's own pixels (all of them on a scaled output) in place of its size in the layout.
void handleNativeCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
