#include "server/capture_request.h"

#include "protocol/completion_signal.h"
#include "protocol/number_syntax.h"
#include "server/stream_stop.h"

namespace zentu {

CaptureRequest parseCaptureRequest(const std::vector<std::string>& tokens) {
    CaptureRequest request;
    if (!tokens.empty()) {
        request.displayId = parseUInt32(tokens[0]);
    }
    if (tokens.size() > 1) {
        request.width = parseInt64(tokens[1]);
    }
    if (tokens.size() > 2) {
        request.height = parseInt64(tokens[2]);
    }
    return request;
}

namespace {

// Stops a stream left running, captures as the request says (absent sizes by `rule`) and writes
// the reply from the task while this thread waits.
void captureAndReply(ServerContext& context, const std::vector<std::string>& requestTokens,
                     DefaultSize rule) {
    if (context.slots.activeStream()) {
        context.log.line("stopping orphaned stream before capture");
        stopStream(context, context.limits.stopBeforeCaptureSeconds);
    }
    const CaptureRequest request = parseCaptureRequest(requestTokens);
    const std::uint32_t displayId =
        request.displayId ? *request.displayId : context.platform.mainDisplayId();

    // The task writes the reply itself while this thread waits, so replies never interleave.
    CompletionSignal captured;
    context.tasks.launch([&context, &captured, displayId, request, rule] {
        Result<EncodedImage> png = captureDisplay(context.platform, displayId, request.width,
                                                  request.height, context.encoders.png, rule);
        if (png) {
            context.replies.writeFrame(*png);
        } else {
            context.replies.writeError(png.error().localizedDescription());
        }
        captured.notify();
    });
    captured.wait();
}

} // namespace

void handleCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens) {
    captureAndReply(context, tokens, DefaultSize::layout);
}

void handleNativeCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens) {
    // The words after the command word are a capture request's: display, width, height. With
    // no display word the main display is taken, as for a request whose first word is no number.
    const std::vector<std::string> request =
        tokens.size() > 1 ? std::vector<std::string>(tokens.begin() + 1, tokens.end())
                          : std::vector<std::string>{""};
    captureAndReply(context, request, DefaultSize::native);
}

} // namespace zentu
