#include "server/scroll_capture_session_commands.h"

#include "capture/encode/png_chunks.h"
#include "capture/encode/png_encoder.h"
#include "protocol/display_area_syntax.h"
#include "protocol/number_syntax.h"
#include "server/scroll_capture_job.h"
#include "server/stream_stop.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace zentu {
namespace {

// The keyword of the text chunk a preview's status travels in.
constexpr std::string_view progressKeyword = "zentu-scroll-progress";

// "key=value" as its two halves; none without "=".
std::optional<std::pair<std::string, std::string>> splitOption(const std::string& token) {
    const std::size_t equals = token.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{token.substr(0, equals), token.substr(equals + 1)};
}

bool applyOption(ScrollCaptureRequest& request, const std::string& token) {
    const auto option = splitOption(token);
    if (!option) {
        return false;
    }
    if (option->first == "maxsteps") {
        const std::optional<std::int64_t> steps = parseInt64(option->second);
        if (!steps || *steps < 1) {
            return false;
        }
        request.maxSteps = static_cast<int>(std::min(*steps, maxScrollCaptureSteps));
        return true;
    }
    if (option->first == "mode" && (option->second == "wheel" || option->second == "follow")) {
        request.follow = option->second == "follow";
        return true;
    }
    if (option->first == "direction") {
        const std::optional<ScrollDirection> direction = parseScrollDirection(option->second);
        if (!direction) {
            return false;
        }
        request.direction = *direction;
        return true;
    }
    return false;
}

std::string stateOf(const ScrollJobStatus& status) {
    return !status.ended ? "running" : status.error ? "failed" : "ended";
}

std::string statusRecord(const ScrollJobStatus* status) {
    nlohmann::ordered_json record;
    if (status == nullptr) {
        record["state"] = "none";
        return record.dump();
    }
    record["state"] = stateOf(*status);
    record["started"] = status->progress.started;
    record["steps"] = status->progress.steps;
    record["rows"] = status->progress.rows;
    record["maxRows"] = status->progress.maxRows;
    record["verified"] = status->progress.verified;
    record["lastShift"] = status->progress.lastShift;
    record["encodedBytes"] = status->progress.encodedBytes;
    if (status->stoppedBecause) {
        record["stoppedBecause"] = analysis::reasonKey(*status->stoppedBecause);
    }
    if (status->error) {
        record["error"] = *status->error;
    }
    return record.dump();
}

void writeText(ServerContext& context, const std::string& text) {
    context.replies.writeFrame(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The preview's PNG with the status in a text chunk, or why there is none.
Result<EncodedImage> previewPng(const ScrollCaptureJob& job, const std::string& record) {
    const ImageRef rows = job.preview();
    if (!rows) {
        return Error::own("no rows stitched yet");
    }
    Result<EncodedImage> png = encodePNG(rows->view());
    if (!png) {
        return png;
    }
    if (!png::insertTextBeforeEnd(*png, progressKeyword, record)) {
        return Error::own("the status does not fit a PNG text chunk");
    }
    return png;
}

// Takes the ended capture's result out of the slot and answers with it.
void answerWithResult(ServerContext& context, std::string_view word) {
    Result<ScrolledPage> page = context.scrollCaptureJob->takeResult();
    context.scrollCaptureJob.reset();
    Result<std::vector<std::uint8_t>> png =
        page ? page->png.readAll() : Result<std::vector<std::uint8_t>>(page.error());
    if (png) {
        context.replies.writeFrame(*png);
    } else {
        context.replies.writeError(std::string(word) + ": " + png.error().localizedDescription());
    }
}

} // namespace

std::optional<ScrollCaptureRequest>
parseScrollCaptureStart(const std::vector<std::string>& tokens) {
    const std::optional<DisplayArea> area = parseDisplayArea(tokens);
    if (!area) {
        return std::nullopt;
    }
    ScrollCaptureRequest request{area->displayId, area->x, area->y,
                                 area->w,         area->h, static_cast<int>(maxScrollCaptureSteps)};
    for (std::size_t i = 6; i < tokens.size(); ++i) {
        if (!applyOption(request, tokens[i])) {
            return std::nullopt;
        }
    }
    return request;
}

void handleScrollCaptureStart(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<ScrollCaptureRequest> request = parseScrollCaptureStart(tokens);
    if (!request) {
        context.replies.writeError("scrollcapturestart: bad args");
        return;
    }
    if (context.scrollCaptureJob && !context.scrollCaptureJob->status().ended) {
        context.replies.writeError(
            "scrollcapturestart: a scrolling capture is running; stop it or wait for it first");
        return;
    }
    if (context.scrollCaptureJob) {
        context.log.line("dropping the result of the scrolling capture nobody took");
        context.scrollCaptureJob.reset();
    }
    if (context.slots.activeStream()) {
        context.log.line("stopping orphaned stream before capture");
        stopStream(context, context.limits.stopBeforeCaptureSeconds);
    }
    context.scrollCaptureJob =
        std::make_unique<ScrollCaptureJob>(context.platform, context.log, *request);
    context.replies.writeOk();
}

void handleScrollCaptureStatus(ServerContext& context, const std::vector<std::string>& tokens) {
    const bool preview = tokens.size() > 1 && tokens[1] == "preview";
    if (!context.scrollCaptureJob) {
        if (preview) {
            context.replies.writeError("scrollcapturestatus: no scrolling capture");
        } else {
            writeText(context, statusRecord(nullptr));
        }
        return;
    }
    const ScrollJobStatus status = context.scrollCaptureJob->status();
    const std::string record = statusRecord(&status);
    if (!preview) {
        writeText(context, record);
        return;
    }
    const Result<EncodedImage> png = previewPng(*context.scrollCaptureJob, record);
    if (png) {
        context.replies.writeFrame(*png);
    } else {
        context.replies.writeError("scrollcapturestatus: " + png.error().localizedDescription());
    }
}

void handleScrollCaptureStop(ServerContext& context, const std::vector<std::string>&) {
    if (!context.scrollCaptureJob) {
        context.replies.writeError("scrollcapturestop: no scrolling capture");
        return;
    }
    context.scrollCaptureJob->requestStop();
    answerWithResult(context, "scrollcapturestop");
}

void handleScrollCaptureWait(ServerContext& context, const std::vector<std::string>&) {
    if (!context.scrollCaptureJob) {
        context.replies.writeError("scrollcapturewait: no scrolling capture");
        return;
    }
    answerWithResult(context, "scrollcapturewait");
}

void endScrollCaptureSession(ServerContext& context, std::string_view why) {
    if (!context.scrollCaptureJob) {
        return;
    }
    if (!context.scrollCaptureJob->status().ended) {
        context.log.line("stopping the scrolling capture: " + std::string(why));
    }
    // The destructor asks it to stop and waits for its thread.
    context.scrollCaptureJob.reset();
}

} // namespace zentu
