/*
 * Turns the words of the two still-capture commands into requests and answers each with a picture.
 * A handler parses first; without a request it replies "bad args" and starts no capture. Otherwise
 * it passes answerWithStill a callable that makes the capture, so both commands reply the same
 * way. The required words are strict, while the optional words after them never make parsing fail.
 */
#include "server/still_capture_commands.h"

#include "capture/region_screenshot.h"
#include "capture/window_screenshot.h"
#include "protocol/number_syntax.h"
#include "server/capture_request.h"

#include <algorithm>

namespace zentu {

namespace {

// The optional output size that follows the required words; a word that does not parse leaves
// its side at the capture's own size.
void readOutputSize(const std::vector<std::string>& tokens, std::size_t first,
                    std::optional<std::int64_t>& width, std::optional<std::int64_t>& height) {
    if (tokens.size() > first) {
        width = parseInt64(tokens[first]);
    }
    if (tokens.size() > first + 1) {
        height = parseInt64(tokens[first + 1]);
    }
}

} // namespace

std::optional<WindowCaptureRequest> parseWindowCapture(const std::vector<std::string>& tokens) {
    if (tokens.size() < 2) {
        return std::nullopt;
    }
    WindowCaptureRequest request;
    request.id = tokens[1];
    readOutputSize(tokens, 2, request.width, request.height);
    // Only the word at index 4 counts, so two words must stand before it: "windowcapture 7 800 600
    // content" sets the flag, "windowcapture 7 content" does not.
    request.contentOnly = tokens.size() > 4 && tokens[4] == "content";
    return request;
}

std::optional<RegionCaptureRequest> parseRegionCapture(const std::vector<std::string>& tokens) {
    if (tokens.size() < 5) {
        return std::nullopt;
    }
    std::optional<std::int32_t> numbers[4];
    for (std::size_t i = 0; i < 4; ++i) {
        numbers[i] = parseInt32(tokens[i + 1]);
        if (!numbers[i]) {
            return std::nullopt;
        }
    }
    // The loop has filled all four numbers, so they can be dereferenced. Only the width and height
    // must be positive; x and y may be negative.
    if (*numbers[2] <= 0 || *numbers[3] <= 0) {
        return std::nullopt;
    }
    RegionCaptureRequest request;
    request.region = Rect{*numbers[0], *numbers[1], *numbers[2], *numbers[3]};
    readOutputSize(tokens, 5, request.width, request.height);
    // "native" in place of the width or after the sizes.
    for (std::size_t index = 5; index < std::min<std::size_t>(tokens.size(), 8); ++index) {
        if (tokens[index] == "native") {
            request.pixels = DefaultSize::native;
        }
    }
    return request;
}

void handleWindowCapture(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<WindowCaptureRequest> request = parseWindowCapture(tokens);
    if (!request) {
        context.replies.writeError("windowcapture: bad args");
        return;
    }
    // The callable refers to the local request, so it must not run after this handler returns.
    answerWithStill(context, [&context, &request] {
        return captureWindow(context.platform, request->id,
                             request->contentOnly ? WindowPart::contentOnly : WindowPart::withFrame,
                             request->width, request->height, context.encoders.png);
    });
}

void handleRegionCapture(ServerContext& context, const std::vector<std::string>& tokens) {
    const std::optional<RegionCaptureRequest> request = parseRegionCapture(tokens);
    if (!request) {
        context.replies.writeError("regioncapture: bad args");
        return;
    }
    answerWithStill(context, [&context, &request] {
        return captureRegion(context.platform, request->region, request->width, request->height,
                             context.encoders.png, request->pixels);
    });
}

} // namespace zentu
