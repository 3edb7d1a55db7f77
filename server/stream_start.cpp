/*
 * Starts a stream of a display region in two stages, split by the ok reply. The command's side
 * parses the tokens, stops the old stream and replies; a task then looks up the content and the
 * display, builds the settings and opens the stream. Failures in the task can only be logged.
 * acceptStreamStart and installStream are the steps that windowstreamstart shares.
 */
#include "server/stream_start.h"

#include "capture/region_stream.h"
#include "protocol/display_area_syntax.h"
#include "protocol/number_syntax.h"
#include "server/stream_stop.h"

namespace zentu {

std::optional<StreamStartRequest> parseStreamStart(const std::vector<std::string>& tokens) {
    // The command word and seven arguments; the output width and height are the last two, at
    // indexes 6 and 7.
    if (tokens.size() < 8) {
        return std::nullopt;
    }
    const std::optional<DisplayArea> area = parseDisplayArea(tokens);
    const auto width = parseInt64(tokens[6]);
    const auto height = parseInt64(tokens[7]);
    if (!area || !width || !height) {
        return std::nullopt;
    }
    // The values are matched to the fields by position, so their order must follow the struct.
    return StreamStartRequest{area->displayId, area->x, area->y, area->w, area->h, *width, *height};
}

void startStream(Platform& platform, DiagnosticSink& log, StreamSlots& slots,
                 const StreamStartRequest& request) {
    const auto fail = [&log](const Error& error) {
        log.line("streamstart failed: " + error.localizedDescription());
    };

    ContentReply reply = platform.shareableContent();
    if (!reply.content) {
        fail(reply.failure());
        return;
    }
    const ShareableContent& content = *reply.content;
    const Display* display = displayOrFirst(content.displays, request.displayId);
    if (!display) {
        log.line("streamstart: display not found");
        return;
    }
    const StreamSettings settings = regionStreamSettings(
        content, *display,
        StreamRegion{request.x, request.y, request.w, request.h, request.width, request.height});
    log.line("excluding " + std::to_string(settings.excludedApplications.size()) +
             " zentu app(s) from stream");
    installStream(platform, log, slots, settings, fail);
}

void installStream(Platform& platform, DiagnosticSink& log, StreamSlots& slots,
                   const StreamSettings& settings, const std::function<void(const Error&)>& fail) {
    // The store comes first because openStream takes it as the stream's output. The slots are
    // filled only after the open succeeds, so a failure leaves them as they were.
    auto frameStore = std::make_shared<LatestFrameStore>(log);
    Result<std::shared_ptr<LiveStream>> stream = openStream(platform, settings, frameStore);
    if (!stream) {
        fail(stream.error());
        return;
    }
    slots.install(std::move(stream.value()), std::move(frameStore));
    log.line("stream started (" + std::to_string(settings.width) + "\u00d7" +
             std::to_string(settings.height) + ")");
}

void acceptStreamStart(ServerContext& context, std::function<void()> start) {
    context.analysis.reset();
    // Must come before the launch: stopStream empties the slots and could otherwise take out the
    // stream that the new task has just installed.
    stopStream(context, context.limits.stopBeforeStartSeconds);
    context.replies.writeOk();
    context.tasks.launch(std::move(start));
}

void handleStreamStart(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<StreamStartRequest> request = parseStreamStart(tokens);
    if (!request) {
        context.replies.writeError("streamstart: bad args");
        return;
    }
    // The request is copied because the task may run after this handler has returned; platform,
    // log and slots are held by reference and must outlive the task.
    acceptStreamStart(context,
                      [&platform = context.platform, &log = context.log, &slots = context.slots,
                       request = *request] { startStream(platform, log, slots, request); });
}

} // namespace zentu
