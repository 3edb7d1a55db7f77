/*
 * Runs one scrolling capture from the command line, from the choice of target to the PNG on the
 * output. The target is a window id, a region text or the window under the pointer; the last two
 * need the platform's content and pass through requestForRegion, which ties them to a display. A
 * failure on the way logs its reason and gives status 1, while an incomplete page is still written
 * and then told by a status of its own.
 */
#include "app/scroll_capture_mode.h"

#include "app/png_output.h"
#include "protocol/number_syntax.h"
#include "scrolling/scroll_capture_record.h"

#include <algorithm>

namespace zentu {
namespace {

const char* askForRegion = "cannot tell which window is under the pointer; give --region WxH+X+Y";

// A decimal number with an optional leading minus, from the start of text; advances past it.
std::optional<std::int32_t> takeNumber(std::string_view& text, bool signedAllowed) {
    std::size_t length = 0;
    if (signedAllowed && !text.empty() && text[0] == '-') {
        length = 1;
    }
    while (length < text.size() && text[length] >= '0' && text[length] <= '9') {
        ++length;
    }
    const std::optional<std::int32_t> value = parseInt32(std::string(text.substr(0, length)));
    // The characters are consumed even when they do not parse, so callers must test the returned
    // value and not rely on the text that is left.
    text.remove_prefix(length);
    return value;
}

} // namespace

// Reads the size, then two offsets that each need a sign: "800x600+10-20" gives width 800, height
// 600, x 10 and y -20.
std::optional<Rect> parseRegion(std::string_view text) {
    const auto width = takeNumber(text, false);
    if (!width || text.empty() || text[0] != 'x') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    const auto height = takeNumber(text, false);
    std::optional<std::int32_t> origin[2];
    for (auto& coordinate : origin) {
        if (text.empty() || (text[0] != '+' && text[0] != '-')) {
            return std::nullopt;
        }
        // A plus is only a separator and is dropped, while a minus stays for takeNumber to read as
        // the sign. Hence "+-5" is accepted too and gives -5.
        if (text[0] == '+') {
            text.remove_prefix(1);
        }
        coordinate = takeNumber(text, true);
    }
    // The height is tested only here, and before it is dereferenced. Text left over also refuses
    // the region, as in "800x600+0+0px".
    if (!height || !origin[0] || !origin[1] || !text.empty() || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    return Rect{*origin[0], *origin[1], *width, *height};
}

// Picks the first display that holds the region's centre and makes the origin relative to it. A
// region 800x600 at (2000, 100) has its centre at (2400, 400); on a display at (1920, 0) the
// request starts at (80, 100). A region that overhangs the display's left or top edge gets a
// negative origin.
Result<ScrollCaptureRequest> requestForRegion(const ShareableContent& content, const Rect& region,
                                              int maxSteps) {
    // Converting before adding avoids integer overflow and keeps the half pixel of an odd width.
    const double centreX = static_cast<double>(region.x) + static_cast<double>(region.width) / 2.0;
    const double centreY = static_cast<double>(region.y) + static_cast<double>(region.height) / 2.0;
    for (const Display& display : content.displays) {
        if (boundsOf(display).contains(centreX, centreY)) {
            return ScrollCaptureRequest{display.id,
                                        static_cast<double>(region.x - display.x),
                                        static_cast<double>(region.y - display.y),
                                        static_cast<double>(region.width),
                                        static_cast<double>(region.height),
                                        maxSteps};
        }
    }
    return Error::own("no display holds the centre of the region");
}

Result<Rect> regionUnderPointer(const ShareableContent& content,
                                std::optional<PointerPosition> pointer) {
    if (!pointer) {
        return Error::own(askForRegion);
    }
    const Window* window = frontmostWindowAt(content, pointer->screen, pointer->x, pointer->y);
    if (!window) {
        return Error::own(askForRegion);
    }
    return boundsOf(*window);
}

namespace {

// Sets no display or rectangle, as the window id names the target. Without --pixels the request
// keeps its own default.
ScrollCaptureRequest windowRequest(const ProcessOptions& options, int maxSteps) {
    ScrollCaptureRequest request;
    request.maxSteps = maxSteps;
    request.pixels = options.pixels.value_or(request.pixels);
    request.follow = options.scrollFollow;
    request.direction = options.scrollDirection;
    request.windowId = options.windowId;
    return request;
}

// The capture the options ask for: the window --window-id names (through its own pixels), else
// the region given (or the window under the pointer) on the display that holds its centre, with
// the turn limit; the error says why there is none.
Result<ScrollCaptureRequest> requestOf(Platform& platform, const ProcessOptions& options) {
    // Without --max-steps (or below one turn) the turns are not limited: a long page ends at its
    // end, at the height limit the progress lines tell, or when the host stops it.
    const std::int64_t steps = options.scrollMaxSteps.value_or(maxScrollCaptureSteps);
    // The limit is applied in 64 bits before the cast, so a huge value cannot wrap to a small one:
    // 0 and -3 give the maximum, 5 stays 5.
    const int maxSteps = static_cast<int>(steps < 1 ? maxScrollCaptureSteps
                                                    : std::min(steps, maxScrollCaptureSteps));
    // Returns before the content is asked for, so --region has no effect beside --window-id.
    if (options.windowId) {
        return windowRequest(options, maxSteps);
    }
    ContentReply reply = platform.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    // Starts as the syntax error and is replaced only on success, so a malformed --region is
    // reported and does not fall back to the pointer.
    Result<Rect> region = Error::own(regionSyntaxMessage);
    if (options.scrollRegion) {
        if (const std::optional<Rect> parsed = parseRegion(*options.scrollRegion)) {
            region = *parsed;
        }
    } else {
        region = regionUnderPointer(*reply.content, platform.pointerPosition());
    }
    if (!region) {
        return region.error();
    }
    Result<ScrollCaptureRequest> request = requestForRegion(*reply.content, *region, maxSteps);
    if (request) {
        request->pixels = options.pixels.value_or(request->pixels);
        request->follow = options.scrollFollow;
        request->direction = options.scrollDirection;
    }
    return request;
}

} // namespace

int runScrollCaptureMode(Platform& platform, const ProcessOptions& options, int outputFd,
                         DiagnosticSink& log, std::stop_token stop) {
    // Tested before the capture, so that nothing is scrolled for an output that will be refused.
    if (refuseTerminal(outputFd, log)) {
        return 1;
    }
    Result<ScrollCaptureRequest> request = requestOf(platform, options);
    if (!request) {
        log.line(request.error().localizedDescription());
        return 1;
    }
    ScrollCaptureControl control{std::move(stop), {}};
    if (options.scrollProgress) {
        // The callback holds the log by reference, so the log must outlive the capture; it belongs
        // to the caller and does.
        control.progress = [&log](const ScrollProgress& progress) {
            log.line("progress " + scrollProgressRecord(progress));
        };
    }
    Result<ScrolledPage> page = captureByScrolling(platform, log, *request, {}, nullptr, control);
    if (!page) {
        log.line(page.error().localizedDescription());
        return 1;
    }
    const bool whole = page->whole();
    // Copied out of its spool in pieces: the page is never in memory whole.
    if (Status written = page->png.copyTo(outputFd); !written) {
        log.line("cannot write the PNG to standard output: " +
                 written.error().localizedDescription());
        return 1;
    }
    // Reached only after the copy succeeded, so the partial status means the PNG was written but
    // the page is not complete.
    return whole ? 0 : partialPageExitStatus;
}

} // namespace zentu
