#include "server/window_stream_start.h"

#include "protocol/number_syntax.h"
#include "server/stream_start.h"

namespace zentu {

namespace {

// The start task's work: the display the settings name, the stream, its start, installation.
// Reports on standard error only, as the command was answered already.
void startWindowStream(Platform& platform, DiagnosticSink& log, StreamSlots& slots,
                       const WindowStreamStartRequest& request) {
    const auto fail = [&log](const Error& error) {
        log.line("windowstreamstart failed: " + error.localizedDescription());
    };
    ContentReply reply = platform.shareableContent();
    if (!reply.content) {
        fail(reply.failure());
        return;
    }
    const Display* display = displayOrFirst(reply.content->displays, platform.mainDisplayId());
    if (!display) {
        fail(Error::own("no display found"));
        return;
    }
    // The window's own pixels have nothing of other windows in them: nothing to leave out.
    StreamSettings settings;
    settings.display = *display;
    settings.sourceWidth = display->width;
    settings.sourceHeight = display->height;
    settings.width = request.width;
    settings.height = request.height;
    settings.windowId = request.id;
    settings.windowContentOnly = request.contentOnly;
    installStream(platform, log, slots, settings, fail);
}

} // namespace

std::optional<WindowStreamStartRequest>
parseWindowStreamStart(const std::vector<std::string>& tokens) {
    if (tokens.size() < 4) {
        return std::nullopt;
    }
    const auto width = parseInt64(tokens[2]);
    const auto height = parseInt64(tokens[3]);
    if (!width || !height) {
        return std::nullopt;
    }
    return WindowStreamStartRequest{tokens[1], *width, *height,
                                    tokens.size() > 4 && tokens[4] == "content"};
}

void handleWindowStreamStart(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<WindowStreamStartRequest> request = parseWindowStreamStart(tokens);
    if (!request) {
        context.replies.writeError("windowstreamstart: bad args");
        return;
    }
    acceptStreamStart(context,
                      [&platform = context.platform, &log = context.log, &slots = context.slots,
                       request = *request] { startWindowStream(platform, log, slots, request); });
}

} // namespace zentu
