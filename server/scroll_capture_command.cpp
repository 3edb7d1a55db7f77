#include "server/scroll_capture_command.h"

#include "protocol/completion_signal.h"
#include "protocol/display_area_syntax.h"
#include "protocol/number_syntax.h"
#include "server/stream_stop.h"

#include <algorithm>

namespace zentu {
std::optional<ScrollCaptureRequest> parseScrollCapture(const std::vector<std::string>& tokens) {
    const std::optional<DisplayArea> area = parseDisplayArea(tokens);
    if (!area) {
        return std::nullopt;
    }
    ScrollCaptureRequest request;
    request.displayId = area->displayId;
    request.x = area->x;
    request.y = area->y;
    request.w = area->w;
    request.h = area->h;
    request.maxSteps = defaultScrollCaptureSteps;
    if (tokens.size() > 6) {
        if (const auto steps = parseInt64(tokens[6]); steps && *steps >= 1) {
            request.maxSteps = static_cast<int>(std::min(*steps, maxScrollCaptureSteps));
        }
    }
    // "native" or "layout" after the rectangle (in place of maxsteps or after it) says the size
    // the page comes at.
    for (std::size_t index = 6; index < std::min<std::size_t>(tokens.size(), 8); ++index) {
        if (tokens[index] == "native") {
            request.pixels = DefaultSize::native;
        } else if (tokens[index] == "layout") {
            request.pixels = DefaultSize::layout;
        }
    }
    return request;
}

std::optional<ScrollCaptureRequest>
parseWindowScrollCapture(const std::vector<std::string>& tokens) {
    if (tokens.size() < 2 || tokens.size() > 4) {
        return std::nullopt;
    }
    ScrollCaptureRequest request;
    request.windowId = tokens[1];
    request.maxSteps = defaultScrollCaptureSteps;
    for (std::size_t index = 2; index < tokens.size(); ++index) {
        if (tokens[index] == "native") {
            request.pixels = DefaultSize::native;
        } else if (tokens[index] == "layout") {
            request.pixels = DefaultSize::layout;
        } else if (const auto steps = parseInt64(tokens[index])) {
            // Below one turn means the default, as for scrollcapture.
            if (*steps >= 1) {
                request.maxSteps = static_cast<int>(std::min(*steps, maxScrollCaptureSteps));
            }
        } else {
            return std::nullopt;
        }
    }
    return request;
}

namespace {

// Stops a running stream, runs the capture on a task and answers with its PNG or the error
// prefixed with the command's word.
void answerScrollCapture(ServerContext& context, const ScrollCaptureRequest& request,
                         const std::string& word) {
    if (context.slots.activeStream()) {
        context.log.line("stopping orphaned stream before capture");
        stopStream(context, context.limits.stopBeforeCaptureSeconds);
    }
    // The task writes the reply itself while this thread waits, so replies never interleave.
    CompletionSignal captured;
    context.tasks.launch([&context, &captured, &request, &word] {
        // A partial page is still a data reply, as hosts have always read it: its PNG says how
        // the capture ended.
        Result<ScrolledPage> page = captureByScrolling(context.platform, context.log, request);
        // The reply is one frame of known length: the PNG is read back whole from its spool.
        Result<std::vector<std::uint8_t>> png =
            page ? page->png.readAll() : Result<std::vector<std::uint8_t>>(page.error());
        if (png) {
            context.replies.writeFrame(*png);
        } else {
            context.replies.writeError(word + ": " + png.error().localizedDescription());
        }
        captured.notify();
    });
    captured.wait();
}

} // namespace

void handleScrollCapture(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<ScrollCaptureRequest> request = parseScrollCapture(tokens);
    if (!request) {
        context.replies.writeError("scrollcapture: bad args");
        return;
    }
    answerScrollCapture(context, *request, "scrollcapture");
}

void handleWindowScrollCapture(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<ScrollCaptureRequest> request = parseWindowScrollCapture(tokens);
    if (!request) {
        context.replies.writeError("windowscrollcapture: bad args");
        return;
    }
    answerScrollCapture(context, *request, "windowscrollcapture");
}

} // namespace zentu
