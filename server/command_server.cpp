#include "server/command_server.h"

#include "protocol/line_reader.h"
#include "protocol/line_splitter.h"
#include "server/capabilities_command.h"
#include "server/capture_request.h"
#include "server/scroll_capture_command.h"
#include "server/scroll_capture_session_commands.h"
#include "server/scroll_command.h"
#include "server/scroll_frame_commands.h"
#include "server/still_capture_commands.h"
#include "server/stream_frame.h"
#include "server/stream_start.h"
#include "server/stream_stop.h"
#include "server/window_stream_start.h"

#include <array>
#include <string_view>

namespace zentu {
namespace {

using Handler = void (*)(ServerContext&, const std::vector<std::string>&);

void scroll(ServerContext& context, const std::vector<std::string>& tokens) {
    handleScroll(context.platform, context.replies, context.log, tokens);
}

struct Command {
    std::string_view word;
    Handler handler;
    // The command needs the display for a stream or capture of its own: a scrolling capture
    // started by scrollcapturestart ends first.
    bool endsScrollCapture = false;
};

// Tested in this order, by exact and case-sensitive equality of the first word.
constexpr std::array<Command, 17> commands{{
    {"scroll", scroll},
    {"streamstart", handleStreamStart, true},
    {"streamframe", handleStreamFrame},
    {"scrollframesetprev", handleScrollFrameSetPrev},
    {"scrollframe", handleScrollFrame},
    {"streamstop", handleStreamStop},
    {"scrollcapture", handleScrollCapture, true},
    {"windowcapture", handleWindowCapture, true},
    {"regioncapture", handleRegionCapture, true},
    {"windowstreamstart", handleWindowStreamStart, true},
    {"windowscrollcapture", handleWindowScrollCapture, true},
    {"nativecapture", handleNativeCaptureRequest, true},
    {"scrollcapturestart", handleScrollCaptureStart},
    {"scrollcapturestatus", handleScrollCaptureStatus},
    {"scrollcapturestop", handleScrollCaptureStop},
    {"scrollcapturewait", handleScrollCaptureWait},
    {"capabilities", handleCapabilities},
}};

} // namespace

std::vector<std::string_view> commandWords() {
    std::vector<std::string_view> words;
    for (const Command& command : commands) {
        words.push_back(command.word);
    }
    return words;
}

void dispatchCommand(ServerContext& context, const std::vector<std::string>& tokens) {
    for (const Command& command : commands) {
        if (tokens[0] == command.word) {
            if (command.endsScrollCapture) {
                endScrollCaptureSession(context, "\"" + tokens[0] + "\" needs the display");
            }
            command.handler(context, tokens);
            return;
        }
    }
    endScrollCaptureSession(context, "a capture request needs the display");
    handleCaptureRequest(context, tokens);
}

void runServer(ServerEnvironment& environment) {
    ReplyWriter replies(environment.outputFd, environment.log);
    StreamSlots slots;
    // Declared after the slots so its destructor joins the tasks that use them first.
    TaskRunner tasks;
    ServerContext context{environment.platform,
                          replies,
                          environment.log,
                          slots,
                          tasks,
                          environment.analysis,
                          environment.encoders,
                          environment.limits};

    // Asks for the content once, early, so the X connection and its extensions are ready when
    // the first command comes (the answer is dropped), and from then on keeps what windows show,
    // so captures can show what lies under the host's windows.
    tasks.launch([&platform = environment.platform] {
        (void)platform.shareableContent();
        platform.keepWindowContents();
    });

    LineReader reader(environment.inputFd);
    while (std::optional<InputLine> line = reader.next()) {
        if (line->tooLongBytes) {
            replies.writeError("command line too long (" + std::to_string(*line->tooLongBytes) +
                               " bytes)");
        } else {
            const std::vector<std::string> tokens = splitCommandLine(line->text);
            if (tokens.empty()) {
                continue;
            }
            dispatchCommand(context, tokens);
        }
        if (replies.hostGone()) {
            // Nobody reads the replies any more: answering further commands would only spin.
            environment.log.line("standard output closed by the host; ending the server");
            break;
        }
    }
    // A task, or the scrolling capture, may still wait for the user to answer a desktop's
    // dialog; nobody needs the answer now, and the tasks are joined on the way out.
    if (context.scrollCaptureJob) {
        context.scrollCaptureJob->requestStop();
    }
    environment.platform.stopWaitingForTheUser();
    endScrollCaptureSession(context, "the input ended");
}

} // namespace zentu
