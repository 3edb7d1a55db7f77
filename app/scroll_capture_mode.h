#pragma once

#include "app/process_options.h"
#include "capture/common/rect.h"
#include "capture/diagnostics.h"
#include "capture/platform.h"
#include "scrolling/scroll_capture.h"

#include <optional>
#include <stop_token>
#include <string_view>

namespace zentu {

// "WxH+X+Y" with positive W and H, a rectangle in root coordinates as the window list gives them;
// X and Y may carry a minus ("+-10" or "-10"). None for anything else.
std::optional<Rect> parseRegion(std::string_view text);

// What a --region that does not parse is told.
inline constexpr const char* regionSyntaxMessage =
    "--region needs WxH+X+Y, as --windowlist gives windows";

// The capture request for a root region: the display that holds its centre, the region in that
// display's coordinates; or why there is none.
Result<ScrollCaptureRequest> requestForRegion(const ShareableContent& content, const Rect& region,
                                              int maxSteps);

// The bounds of the frontmost window (not the host's) under the pointer, or an error asking for
// --region when the pointer's place or the window cannot be known.
Result<Rect> regionUnderPointer(const ShareableContent& content,
                                std::optional<PointerPosition> pointer);

// The exit status of a scroll capture that wrote its PNG but ended before the end of the content
// (step limit, height limit, a seam that could not be verified, a stop): not the whole page.
inline constexpr int partialPageExitStatus = 2;

// --scroll-capture: scrolls the region (or the window under the pointer) to its end and writes
// the stitched PNG to the output descriptor; a stop requested (SIGINT, SIGTERM) ends it before
// the next turn with what was verified. With --progress, one progress line per turn. Exit status
// 0 after the PNG of the whole page was written, partialPageExitStatus after the PNG of part of
// it was (stopped, or a limit reached), 1 after one diagnostic line and no PNG; a terminal gets no
// binary.
int runScrollCaptureMode(Platform& platform, const ProcessOptions& options, int outputFd,
                         DiagnosticSink& log, std::stop_token stop = {});

} // namespace zentu
