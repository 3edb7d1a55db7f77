/*
 * Answers a frame request with either the encoded bytes or a timeout error, never both, after
 * waiting through the shared encoders, limits and frame cache.
 */
#include "server/stream_frame.h"

#include "server/frame_wait.h"

namespace zentu {

void handleStreamFrame(ServerContext& context, const std::vector<std::string>& tokens) {
    FrameWaitResult result =
        waitForEncodedFrame(context.slots, requestedFormat(tokens), context.encoders,
                            context.limits, context.frameCache);
    if (!result.frame) {
        context.replies.writeError(frameTimeoutMessage("streamframe", result.streamInstalled));
        return;
    }
    context.replies.writeFrame(result.frame->bytes);
}

} // namespace zentu
