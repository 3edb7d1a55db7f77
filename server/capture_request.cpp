#include "server/capture_request.h"

#include "protocol/completion_signal.h"
#include "protocol/number_syntax.h"
#include "server/stream_stop.h"

namespace zentu {

CaptureRequest parseCaptureRequest(const std::vector<std::string>& tokens) {
    CaptureRequest request;
    // A token that is missing or does not parse leaves its field unset: "abc 800" gives no display
    // but a width of 800.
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

void answerWithStill(ServerContext& context, std::function<Result<EncodedImage>()> capture) {
    if (context.slots.activeStream()) {
        context.log.line("stopping orphaned stream before capture");
        stopStream(context, context.limits.stopBeforeCaptureSeconds);
    }
    // The task writes the reply itself while this thread waits, so replies never interleave.
    CompletionSignal captured;
    context.tasks.launch([&context, &captured, &capture] {
        Result<EncodedImage> png = capture();
        if (png) {
            context.replies.writeFrame(*png);
        } else {
            context.replies.writeError(png.error().localizedDescription());
        }
        captured.notify();
    });
    captured.wait();
}

namespace {

// Answers the capture request of the tokens (display, width, height), absent sizes by `rule`.
void answerCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens,
                          DefaultSize rule) {
    const CaptureRequest request = parseCaptureRequest(tokens);
    // The main display is asked for once the stream is stopped, as before any capture.
    answerWithStill(context, [&context, request, rule] {
        const std::uint32_t displayId =
            request.displayId ? *request.displayId : context.platform.mainDisplayId();
        return captureDisplay(context.platform, displayId, request.width, request.height,
                              context.encoders.png, rule);
    });
}

} // namespace

void handleCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens) {
    answerCaptureRequest(context, tokens, DefaultSize::layout);
}

void handleNativeCaptureRequest(ServerContext& context, const std::vector<std::string>& tokens) {
    // The words after the command word are a capture request's: display, width, height. With
    // no display word the main display is taken, as for a request whose first word is no number.
    const std::vector<std::string> request =
        tokens.size() > 1 ? std::vector<std::string>(tokens.begin() + 1, tokens.end())
                          : std::vector<std::string>{""};
    answerCaptureRequest(context, request, DefaultSize::native);
}

} // namespace zentu
