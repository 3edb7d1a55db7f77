/*
 * Turns a start command into a running stream in two stages. The handler parses the tokens, clears
 * the state of the previous stream, replies, and then launches a task; the task picks the display
 * and the excluded applications, creates and starts the stream, and fills the slots last. Bad
 * arguments are refused before the old stream is touched, whereas later failures reach the log
 * alone.
 */
#include "server/stream_start.h"

#include "capture/own_window_rule.h"
#include "protocol/display_area_syntax.h"
#include "protocol/number_syntax.h"
#include "server/stream_stop.h"

namespace zentu {

std::optional<StreamStartRequest> parseStreamStart(const std::vector<std::string>& tokens) {
    // The command word and seven arguments; the size check also makes tokens[6] and tokens[7]
    // valid to read.
    if (tokens.size() < 8) {
        return std::nullopt;
    }
    const std::optional<DisplayArea> area = parseDisplayArea(tokens);
    const auto width = parseInt64(tokens[6]);
    const auto height = parseInt64(tokens[7]);
    if (!area || !width || !height) {
        return std::nullopt;
    }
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

    StreamSettings settings;
    settings.display = *display;
    for (const Application& app : content.applications) {
        if (isExcludedFromStream(app)) {
            settings.excludedApplications.push_back(app);
        }
    }
    log.line("excluding " + std::to_string(settings.excludedApplications.size()) +
             " zentu app(s) from stream");
    settings.sourceX = request.x;
    settings.sourceY = request.y;
    settings.sourceWidth = request.w;
    settings.sourceHeight = request.h;
    settings.width = request.width;
    settings.height = request.height;
    settings.minimumFrameIntervalSeconds = 1.0 / 60.0;

    auto frameStore = std::make_shared<LatestFrameStore>(log);
    Result<std::shared_ptr<LiveStream>> created = platform.createStream(settings, frameStore);
    if (!created) {
        fail(created.error());
        return;
    }
    std::shared_ptr<LiveStream> stream = std::move(created).value();
    if (Status added = stream->addOutput(frameStore); !added) {
        fail(added.error());
        return;
    }
    if (std::optional<Error> startError = stream->startCapture()) {
        fail(*startError);
        return;
    }
    // Installed only after capture has started, so every early return above leaves the slots as
    // they were.
    slots.install(std::move(stream), std::move(frameStore));
    log.line("stream started (" + std::to_string(request.width) + "\u00d7" +
             std::to_string(request.height) + ")");
}

void handleStreamStart(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<StreamStartRequest> request = parseStreamStart(tokens);
    if (!request) {
        context.replies.writeError("streamstart: bad args");
        return;
    }
    // A reference frame from the old stream must not be compared with the new one's.
    context.analysis.reset();
    // Stopping comes before the launch: run afterwards, it could take the newly installed stream
    // out of the slots.
    stopStream(context, context.limits.stopBeforeStartSeconds);
    context.replies.writeOk();
    // The request is copied because the local is gone once the handler returns, while platform,
    // log and slots are held by reference and must outlive the task.
    context.tasks.launch([&platform = context.platform, &log = context.log, &slots = context.slots,
                          request = *request] { startStream(platform, log, slots, request); });
}

} // namespace zentu
