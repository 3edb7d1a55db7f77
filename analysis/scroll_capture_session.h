#pragma once

#include "analysis/scroll_stitcher.h"
#include "analysis/step_controller.h"
#include "analysis/stitched_row_sink.h"
#include "capture/image.h"
#include "capture/result.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace zentu::analysis {

// The scrolled region as the capture drives it: turn the wheel, then look once it has settled.
class ScrolledView {
  public:
    virtual ~ScrolledView() = default;
    // Called before each turn: readies the wheel where the region's window gets it (off what
    // covers it), or gives why no turn can be made.
    virtual std::optional<StopReason> prepareTurn() { return std::nullopt; }
    // Turns the wheel by the step's clicks and gives the frame the region shows once it has come
    // to rest, or why there is none (the display went away, the window closed).
    virtual Result<ImageRef> scrollAndSettle(const ScrollStep& step) = 0;
    // Called when the frame from scrollAndSettle moved less than the turn should have: gives a
    // newer frame at rest when the region changed again after all (the application had only
    // paused), none when it stayed as it was.
    virtual Result<std::optional<ImageRef>> awaitFurtherChange() = 0;
    // Called when a seam could not be verified: gives the frame at rest once the region has had
    // longer to change (for a passing overlay, a link's address or a tooltip, to go), the same
    // frame when nothing changed.
    virtual Result<ImageRef> awaitOverlayGone() = 0;
    // Called when that did not help: moves the pointer off whatever it may hover and gives the
    // frame at rest after that.
    virtual Result<ImageRef> movePointerAway() = 0;
    // Called when a turn moved nothing and would end the capture: waits longer than a turn does
    // (in proportion to how slowly the application has answered so far) and gives a newer frame
    // at rest when the region changed meanwhile, none when it stayed as it was.
    virtual Result<std::optional<ImageRef>> awaitLateChange() = 0;
    // Then turns the wheel by the step once more and gives the frame at rest after as long a
    // wait; the turn is no step of the capture's.
    virtual Result<ImageRef> confirmingTurn(const ScrollStep& step) = 0;
    // Whether the application has answered every turn in a time the capture can wait for in
    // proportion (a wait in proportion to an answer slower than that would be too long).
    virtual bool answersInTime() const = 0;
    // Whether the compositor resamples what the region shows (an output at a fractional scale):
    // a move no whole shift fits is then stitched at the nearest whole shift, once it is found
    // between two (analysis/sub_row_seam.h).
    virtual bool resampled() const { return false; }
    // Called, once the wheel is back, when the first turn of one click could not be verified: on
    // a resampled region a click is a group of wheel clicks that moves whole rows, and a group can
    // move the content past the whole view (a browser's page at 1.25). Halves the group, when
    // there is one to halve.
    virtual void halveClickGroup() {}
};

// What it took to verify a turn's seam beyond the turn itself, or what became of the last
// stitched rows when the way back did not find them again.
enum class Recovery {
    none,
    // Forward turns: verified once the region had settled again, or once the pointer moved away.
    regionSettled,
    pointerMoved,
    // Turns back: the last stitched frame had shown something passing (it differs now), and the
    // frame found fits the one stitched before it: its rows replace the last stitched ones.
    lastRowsRetaken,
    // Turns back: nothing confirms the last stitched rows any more, so they are left out.
    lastRowsDropped,
};

// What one wheel turn brought, for the per-step diagnostic line.
struct StepReport {
    int index = 0; // from 1
    ScrollStep step;
    bool verified = false;
    int shift = 0;
    double equalFraction = 0.0;
    Recovery recovery = Recovery::none;
    // Parts found floating over the content at the seam, left out of it.
    int floatingParts = 0;
    // Rows stitched once the turn was taken, and the newest of them (valid during the report).
    int rows = 0;
    ImageView newestRows;
    // The seam was found between two whole shifts, to within half a row (a resampled region).
    bool approximate = false;
};

// The line a step report gives on standard error (without the program's prefix).
std::string describe(const StepReport& report);

// A finished capture, its rows handed to the sink: its size and how it ended.
struct ScrollCapture {
    int width = 0;
    int rows = 0;
    int steps = 0;
    StopReason reason = StopReason::endOfContent;
    // Seams stitched to within half a row (StepReport::approximate).
    int approximateSeams = 0;
};

// The closing line of a capture (without the program's prefix).
std::string describe(const ScrollCapture& capture);

// Scrolls the view from the first frame on, turn by turn as a StepController decides, measuring
// each settled frame against the last stitched one: the first turn finds the content area
// (frozen header, frozen footer, scrollbar), every later one the shift by band registration,
// the expected shift and no shift as candidates, each verified over the whole overlap. A turn
// that moved less than expected (or, on the first turn, at all) is looked at again once the
// view had a chance to change further, so a pause mid-scroll is not taken for the end; a turn
// that moved nothing is the end only once a longer wait and one more turn moved nothing either
// (analysis/end_proof.h), else the capture ends with appTooSlow. A seam
// that cannot be verified is measured again once the region has settled longer, then once the
// pointer has moved away; only then does the wheel turn back, and the frame found there tells
// whether the last stitched frame showed something passing: if so its rows are taken again from
// the frame found, and if nothing confirms them they are left out. Only verified seams are
// stitched, and each row goes to the sink once nothing can take it back. Each turn is reported
// as it is measured. A stop requested ends the capture before the next turn, with what was
// verified so far (stoppedByHost). Fails only when the view or the sink fails, the view changes
// size, or the first frame cannot start an image within maxRows.
Result<ScrollCapture> runScrollCapture(ScrolledView& view, const ImageRef& first, int maxSteps,
                                       int maxRows, StitchedRowSink& sink,
                                       const std::function<void(const StepReport&)>& report,
                                       std::stop_token stop = {});

} // namespace zentu::analysis
