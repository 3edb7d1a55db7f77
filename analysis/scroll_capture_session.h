#pragma once

#include "analysis/scroll_stitcher.h"
#include "analysis/step_controller.h"
#include "capture/image.h"
#include "capture/result.h"

#include <functional>
#include <optional>
#include <string>

namespace zentu::analysis {

// The scrolled region as the capture drives it: turn the wheel, then look once it has settled.
class ScrolledView {
  public:
    virtual ~ScrolledView() = default;
    // Turns the wheel by the step's clicks and gives the frame the region shows once it has come
    // to rest, or why there is none (the display went away, the window closed).
    virtual Result<ImageRef> scrollAndSettle(const ScrollStep& step) = 0;
    // Called when the frame from scrollAndSettle moved less than the turn should have: gives a
    // newer frame at rest when the region changed again after all (the application had only
    // paused), none when it stayed as it was.
    virtual Result<std::optional<ImageRef>> awaitFurtherChange() = 0;
};

// What one wheel turn brought, for the per-step diagnostic line.
struct StepReport {
    int index = 0; // from 1
    ScrollStep step;
    bool verified = false;
    int shift = 0;
    double equalFraction = 0.0;
};

// The line a step report gives on standard error (without the program's prefix).
std::string describe(const StepReport& report);

// A finished capture: the stitched image (valid while this lives) and how it ended.
struct ScrollCapture {
    std::optional<ScrollStitcher> stitcher;
    ImageView image;
    int steps = 0;
    StopReason reason = StopReason::endOfContent;
};

// The closing line of a capture (without the program's prefix).
std::string describe(const ScrollCapture& capture);

// Scrolls the view from the first frame on, turn by turn as a StepController decides, measuring
// each settled frame against the last stitched one: the first turn finds the content area
// (frozen header, frozen footer, scrollbar), every later one the shift by band registration,
// the expected shift and no shift as candidates, each verified over the whole overlap. A turn
// that moved less than expected (or, on the first turn, at all) is looked at again once the
// view had a chance to change further, so a pause mid-scroll is not taken for the end. Only
// verified seams are stitched. Each turn is reported as it is measured. Fails only when the view
// fails, changes size, or the first frame cannot start an image within maxRows.
Result<ScrollCapture> runScrollCapture(ScrolledView& view, const ImageRef& first, int maxSteps,
                                       int maxRows,
                                       const std::function<void(const StepReport&)>& report);

} // namespace zentu::analysis
