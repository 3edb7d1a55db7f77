#include "analysis/scroll_capture_session.h"

#include "analysis/content_area.h"
#include "analysis/difference_shapes.h"
#include "analysis/end_proof.h"
#include "analysis/frame_motion.h"
#include "analysis/pixel_match.h"
#include "analysis/seam_search.h"
#include "analysis/sub_row_seam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zentu::analysis {
namespace {

// How often a turn that moved less than planned is looked at again.
constexpr int maxExtraLooks = 2;

Error sizeChanged() {
    return Error::own("the scrolled region changed size during the capture");
}

// Whether a floating part has an overlay scrollbar's shape: a thin band along the bottom or the
// right edge of the view.
bool looksLikeOverlayScrollbar(const ViewRect& part, const ContentArea& area) {
    constexpr int thin = 16;
    constexpr int edge = 2;
    const bool alongBottom = part.bottom >= area.bottom - edge && part.bottom - part.top <= thin;
    const bool alongRight = part.right >= area.width - edge && part.right - part.left <= thin;
    return alongBottom || alongRight;
}

// How many longer looks (ScrolledView::awaitOverlayGone, a second each) the end of a capture
// gives an overlay scrollbar to fade and rest: Firefox's thumb on Xvfb stayed 1.2-2.5 s after
// the pointer left it, longer with both cores busy.
constexpr int overlayScrollbarLooks = 4;

struct Measurement {
    ImageRef frame;
    Seam seam;
    // Found between two whole shifts (a resampled region).
    bool approximate = false;
    // Found on the first turn that moved.
    std::optional<ContentArea> area;
    Recovery recovery = Recovery::none;
};

// The shift between the last stitched frame and a new one: within the known content area, or,
// before it is known, with the area each candidate implies.
Measurement measure(const Image& reference, const ImageRef& frame,
                    const std::optional<ContentArea>& area, const ScrollStep& step,
                    std::span<const ViewRect> changing) {
    const ImageView earlier = reference.view();
    const ImageView later = frame->view();
    Measurement measured;
    measured.frame = frame;
    if (unchanged(earlier, later, area.value_or(wholeFrame(later)))) {
        measured.seam = Seam::nothingNew(1.0);
    } else if (!area) {
        if (auto found = firstSeam(earlier, later)) {
            measured.seam = found->first;
            measured.area = found->second;
        }
    } else {
        std::vector<int> candidates = bandShiftCandidates(earlier, later, *area);
        const bool bandsRegistered =
            std::any_of(candidates.begin(), candidates.end(), [](int shift) { return shift > 0; });
        candidates.push_back(0);
        if (step.expectedShift > 0) {
            candidates.push_back(step.expectedShift);
        }
        measured.seam = findSeam(earlier, later, *area, candidates, changing);
        if (!measured.seam.verified && !bandsRegistered) {
            // Repeated or faint content and a turn that moved other than planned (the last one,
            // short of the end): every shift that fits well is tried.
            for (const int shift : exhaustiveShiftCandidates(earlier, later, *area,
                                                             area->height() - minOverlapRows)) {
                candidates.push_back(shift);
            }
            measured.seam = findSeam(earlier, later, *area, candidates, changing);
        }
    }
    return measured;
}

// Whether a turn towards later content may not have finished: it could not be verified, moved
// less than planned, or is the first turn (nothing planned yet), which is looked at once more.
bool worthAnotherLook(const Measurement& measured, const ScrollStep& step, int look) {
    if (!step.towardsLaterContent) {
        return false;
    }
    if (!measured.seam.verified) {
        return true;
    }
    return step.expectedShift > 0 ? measured.seam.fit.shift < step.expectedShift : look == 0;
}

// The most a turn may move so that the page rows under each floating part come into view again
// above it in the next frame: its distance from the top of the area. Parts in the top fifth are
// left to the frames before (their rows were shown lower down already).
std::optional<int> shiftRevealingFloatingParts(const std::vector<ViewRect>& floating,
                                               const ContentArea& area) {
    std::optional<int> ceiling;
    for (const ViewRect& part : floating) {
        const int above = part.top - area.top;
        if (above >= area.height() / 5) {
            ceiling = std::min(ceiling.value_or(above), above);
        }
    }
    return ceiling;
}

// How many rows from the top two looks at the same place agree on.
int agreeingTopRows(const ImageView& first, const ImageView& newer) {
    const int rows = std::min(first.height, newer.height);
    const int width = std::min(first.width, newer.width);
    int agreeing = 0;
    while (agreeing < rows && rowsEqual(first, agreeing, newer, agreeing, width)) {
        ++agreeing;
    }
    return agreeing;
}

// The last stitched frame before the newest, and the shift the newest was stitched with.
struct EarlierStitch {
    ImageRef frame;
    int shift = 0;
};

// One capture from its first frame to its end: the turns, their measurements and recoveries,
// and what is stitched.
class CaptureRun {
  public:
    CaptureRun(ScrolledView& view, const ImageRef& first, int maxSteps, int maxRows,
               StitchedRowSink& sink, const std::function<void(const StepReport&)>& report,
               std::stop_token stop)
        : view_(view), first_(first), maxRows_(maxRows), sink_(sink), report_(report),
          stop_(std::move(stop)), controller_(first->height(), maxSteps), reference_(first) {}

    Result<ScrollCapture> run() {
        while (const std::optional<ScrollStep> step = controller_.next()) {
            if (stop_.stop_requested()) {
                controller_.stop(StopReason::stoppedByHost);
                break;
            }
            if (const std::optional<StopReason> blocked = view_.prepareTurn()) {
                controller_.stop(*blocked);
                break;
            }
            std::optional<StopReason> proven;
            Result<Measurement> measured = takeTurnToItsEnd(*step, proven);
            if (!measured) {
                return measured.error();
            }
            const Seam& seam = measured->seam;
            StepReport report{controller_.stepsTaken() + 1,
                              *step,
                              seam.verified,
                              seam.fit.shift,
                              seam.fit.equalFraction,
                              measured->recovery,
                              static_cast<int>(seam.floating.size()),
                              0,
                              {},
                              measured->approximate};
            const StepDecision decision = controller_.record({seam.verified, seam.fit.shift});
            if (decision.stitch) {
                if (Status stitched = stitch(*measured); !stitched) {
                    return stitched.error();
                }
                approximateSeams_ += measured->approximate ? 1 : 0;
            }
            report_(withProgress(report));
            halveGroupPastTheView(*step, seam.verified);
            if (proven == StopReason::appTooSlow &&
                controller_.stopReason() != StopReason::heightLimit) {
                controller_.stop(StopReason::appTooSlow);
            }
        }
        return finish();
    }

  private:
    // A first turn of one click that no seam fits may have moved the content past the view:
    // once the wheel has turned back, the view's group of wheel clicks is halved.
    void halveGroupPastTheView(const ScrollStep& step, bool verified) {
        if (groupPastTheView_ && !step.towardsLaterContent) {
            groupPastTheView_ = false;
            view_.halveClickGroup();
        }
        if (step.towardsLaterContent && step.clicks == 1 && !verified &&
            !controller_.pixelsPerClick() && !controller_.stopReason()) {
            groupPastTheView_ = true;
        }
    }

    StepReport withProgress(StepReport report) const {
        if (stitcher_) {
            report.rows = stitcher_->rows();
            report.newestRows = stitcher_->heldRows();
        }
        return report;
    }

    // Turns the wheel and measures where it got to, with every second look it takes.
    Result<Measurement> takeTurn(const ScrollStep& step) {
        changingThisTurn_.clear();
        Result<ImageRef> settled = view_.scrollAndSettle(step);
        if (!settled) {
            return settled.error();
        }
        Result<Measurement> measured = measureFrame(std::move(settled).value(), step);
        if (!measured) {
            return measured;
        }
        if (Status looked = lookWhileMoving(*measured, step); !looked) {
            return looked.error();
        }
        if (measured->seam.verified) {
            keepNewerLookAtTheSamePlace(*measured, step);
            return measured;
        }
        return step.towardsLaterContent ? recoverForward(std::move(measured).value(), step)
                                        : recheckLastStitched(std::move(measured).value());
    }

    // Takes the turn; when it moved nothing and so would end the capture, proves that end first
    // (`proven` then says how the capture ends, once the turn is recorded).
    Result<Measurement> takeTurnToItsEnd(const ScrollStep& step,
                                         std::optional<StopReason>& proven) {
        Result<Measurement> measured = takeTurn(step);
        if (!measured || !controller_.endsAt({measured->seam.verified, measured->seam.fit.shift})) {
            return measured;
        }
        Result<StopReason> verdict = proveEnd(*measured, step);
        if (!verdict) {
            return verdict.error();
        }
        proven = *verdict;
        return measured;
    }

    static LateLook lookOf(const Measurement& measured) {
        if (!measured.seam.verified) {
            return LateLook::unclear;
        }
        return measured.seam.fit.shift > 0 ? LateLook::moved : LateLook::stayed;
    }

    // What a frame the end's proof brought shows; a frame that moved (or that no seam verifies)
    // takes the place of the turn's measurement, so that what it verified is stitched.
    Result<LateLook> lookAt(ImageRef frame, const ScrollStep& step, Measurement& measured) const {
        Result<Measurement> again = measureFrame(std::move(frame), step);
        if (!again) {
            return again.error();
        }
        const LateLook look = lookOf(*again);
        if (look != LateLook::stayed) {
            measured = std::move(again).value();
        }
        return look;
    }

    // A turn moved nothing: that is the end only when a longer wait and then one more click
    // moved nothing either, from an application that answers in time (analysis/end_proof.h).
    Result<StopReason> proveEnd(Measurement& measured, const ScrollStep& step) {
        EndEvidence evidence{view_.answersInTime()};
        if (evidence.answersInTime) {
            Result<std::optional<ImageRef>> late = view_.awaitLateChange();
            if (!late) {
                return late.error();
            }
            if (*late) {
                Result<LateLook> look = lookAt(std::move(**late), step, measured);
                if (!look) {
                    return look.error();
                }
                evidence.afterLongerWait = *look;
            }
        }
        if (confirmingTurnNeeded(evidence)) {
            const std::optional<double> perClick = controller_.pixelsPerClick();
            const ScrollStep confirm{1, true,
                                     perClick ? static_cast<int>(std::lround(*perClick)) : 0};
            Result<ImageRef> frame = view_.confirmingTurn(confirm);
            if (!frame) {
                return frame.error();
            }
            Result<LateLook> look = lookAt(std::move(frame).value(), confirm, measured);
            if (!look) {
                return look.error();
            }
            evidence.confirmingTurn = *look;
        }
        return endVerdict(evidence);
    }

    // A turn back that found the last stitched frame's place again, changed where something
    // changed by itself since (a button that finished fading in): later turns are measured
    // against the newer look, so what floats there is found floating.
    void keepNewerLookAtTheSamePlace(const Measurement& measured, const ScrollStep& step) {
        if (!step.towardsLaterContent && measured.seam.fit.shift == 0 && area_ &&
            !unchanged(reference_->view(), measured.frame->view(), *area_)) {
            reference_ = measured.frame;
        }
    }

    Result<Measurement> measureFrame(ImageRef frame, const ScrollStep& step,
                                     std::span<const ViewRect> changing = {}) const {
        if (frame->width() != first_->width() || frame->height() != first_->height()) {
            return sizeChanged();
        }
        Measurement measured = measure(*reference_, frame, area_, step, changing);
        // On a resampled region a move of part of a row (the last turn, which moves what is
        // left) fits no whole shift; it is looked for between two once the content area is known.
        if (!measured.seam.verified && area_ && view_.resampled()) {
            const int centre =
                measured.seam.fit.shift > 0 ? measured.seam.fit.shift : step.expectedShift;
            const Seam between = findSubRowSeam(reference_->view(), frame->view(), *area_, centre);
            if (between.verified) {
                measured.seam = between;
                measured.approximate = true;
            }
        }
        return measured;
    }

    // Less movement than planned is the end of the content or an application that paused
    // mid-scroll: only a second look tells them apart. The first turn has no plan yet.
    Status lookWhileMoving(Measurement& measured, const ScrollStep& step) {
        for (int look = 0; look < maxExtraLooks && worthAnotherLook(measured, step, look); ++look) {
            Result<std::optional<ImageRef>> further = view_.awaitFurtherChange();
            if (!further) {
                return further.error();
            }
            if (!*further) {
                break;
            }
            noteChangedInPlace(*measured.frame, ***further);
            Result<Measurement> again = measureFrame(std::move(**further), step, changingThisTurn_);
            if (!again) {
                return again.error();
            }
            measured = std::move(again).value();
        }
        return Done{};
    }

    // Adds what differs between two looks at the same place (an animated widget) to what this
    // turn has seen change by itself: the looks over a longer time cover more of a widget's
    // path (a ticker's text).
    void noteChangedInPlace(const Image& before, const Image& after) {
        if (!area_) {
            return;
        }
        for (const ViewRect& part : changedInPlace(before.view(), after.view(), *area_)) {
            changingThisTurn_.push_back(part);
        }
    }

    // An unverified forward turn: something passing (an overlay, a hover effect) may cover part
    // of the frame. Looks again once the region settled longer, then with the pointer moved away.
    Result<Measurement> recoverForward(Measurement measured, const ScrollStep& step) {
        for (const Recovery attempt : {Recovery::regionSettled, Recovery::pointerMoved}) {
            Result<ImageRef> frame = attempt == Recovery::regionSettled ? view_.awaitOverlayGone()
                                                                        : view_.movePointerAway();
            if (!frame) {
                return frame.error();
            }
            if (frame->get() == measured.frame.get()) {
                continue;
            }
            // What changed while nothing scrolled (an animated widget) is left out of the seam.
            noteChangedInPlace(*measured.frame, **frame);
            Result<Measurement> again =
                measureFrame(std::move(frame).value(), step, changingThisTurn_);
            if (!again) {
                return again;
            }
            measured = std::move(again).value();
            if (measured.seam.verified) {
                measured.recovery = attempt;
                return measured;
            }
        }
        return measured;
    }

    // A turn back that did not find the last stitched frame again. Either that frame showed
    // something passing (then the frame found fits the frame stitched before it), or the page
    // changed under the capture. Rows nothing confirms are not kept.
    Result<Measurement> recheckLastStitched(Measurement measured) {
        if (!stitcher_) {
            // Nothing stitched yet: the capture starts again from the frame found, which the next
            // turn's seam checks as it checked the first frame.
            reference_ = measured.frame;
            measured.seam = Seam::nothingNew(measured.seam.fit.equalFraction);
            measured.recovery = Recovery::lastRowsRetaken;
            return measured;
        }
        if (!earlier_) {
            return measured;
        }
        std::vector<int> candidates =
            bandShiftCandidates(earlier_->frame->view(), measured.frame->view(), *area_);
        candidates.push_back(earlier_->shift);
        const Seam fromEarlier =
            findSeam(earlier_->frame->view(), measured.frame->view(), *area_, candidates);
        stitcher_->dropLast();
        if (fromEarlier.verified && fromEarlier.fit.shift > 0) {
            if (Result<int> appended = stitcher_->append(
                    measured.frame->view(), fromEarlier.fit.shift, fromEarlier.floating);
                !appended) {
                return appended.error();
            }
            earlier_->shift = fromEarlier.fit.shift;
            reference_ = measured.frame;
            measured.seam = Seam::nothingNew(fromEarlier.fit.equalFraction);
            measured.recovery = Recovery::lastRowsRetaken;
            return measured;
        }
        reference_ = earlier_->frame;
        earlier_.reset();
        if (fromEarlier.verified) {
            // Back exactly at the frame stitched before: the capture goes on from there.
            measured.seam = Seam::nothingNew(fromEarlier.fit.equalFraction);
        }
        measured.recovery = Recovery::lastRowsDropped;
        return measured;
    }

    Status stitch(const Measurement& measured) {
        if (!area_) {
            area_ = measured.area;
            Result<ScrollStitcher> started =
                ScrollStitcher::begin(reference_->view(), *area_, maxRows_, sink_);
            if (!started) {
                return started.error();
            }
            stitcher_.emplace(std::move(started).value());
            controller_.setContentHeight(area_->height());
        }
        if (Result<int> appended = stitcher_->append(
                measured.frame->view(), measured.seam.fit.shift, measured.seam.floating);
            !appended) {
            return appended.error();
        }
        lastFloating_ = measured.seam.floating;
        controller_.setShiftCeiling(shiftRevealingFloatingParts(lastFloating_, *area_));
        earlier_ = EarlierStitch{reference_, measured.seam.fit.shift};
        reference_ = measured.frame;
        if (stitcher_->full()) {
            controller_.stop(StopReason::heightLimit);
        }
        return Done{};
    }

    // What floated over the last stitched frame's own rows stays in the picture unless a frame
    // at the same place shows them free: one with the pointer moved away, for what it made show
    // (a link's address bubble), or, for a part shaped like an overlay scrollbar, the frame at
    // rest once it changed (such a thumb fades out a while after the page and the pointer last
    // moved, and fading takes a few frames). A banner that stays is kept where the last frame
    // shows it.
    Status retakeLastCovered() {
        if (!stitcher_ || !stitcher_->anyCovered() || lastFloating_.empty()) {
            return Done{};
        }
        Result<ImageRef> frame = view_.movePointerAway();
        if (!frame) {
            return frame.error();
        }
        const bool fades = std::ranges::any_of(lastFloating_, [this](const ViewRect& part) {
            return looksLikeOverlayScrollbar(part, *area_);
        });
        for (int look = 0; fades && look < overlayScrollbarLooks; ++look) {
            Result<ImageRef> later = view_.awaitOverlayGone();
            if (!later) {
                return later.error();
            }
            const bool resting = later->get() == frame->get();
            Result<bool> changed = differsFromLastStitched(*frame);
            if (!changed) {
                return changed.error();
            }
            frame = std::move(later);
            if (resting && *changed) {
                break;
            }
        }
        return retakeCoveredFrom(*frame);
    }

    // Whether a frame at the last stitched frame's place shows anything else.
    Result<bool> differsFromLastStitched(const ImageRef& frame) const {
        if (frame.get() == reference_.get()) {
            return false;
        }
        if (frame->width() != first_->width() || frame->height() != first_->height()) {
            return sizeChanged();
        }
        return fitAtShift(reference_->view(), frame->view(), *area_, 0, 1, {}).equalFraction < 1.0;
    }

    // Takes the covered pixels from a frame at the last stitched frame's place when it equals
    // that frame outside the floating parts.
    Status retakeCoveredFrom(const ImageRef& frame) {
        Result<bool> changed = differsFromLastStitched(frame);
        if (!changed || !*changed) {
            return changed ? Status(Done{}) : Status(changed.error());
        }
        const SeamFit samePlace =
            fitAtShift(reference_->view(), frame->view(), *area_, 0, 1, lastFloating_);
        if (samePlace.equalFraction >= 1.0) {
            stitcher_->retakeCovered(frame->view());
        }
        return Done{};
    }

    // The look handed on when nothing was stitched. After a turn back that found the start
    // changed (the capture went on from the newer look), neither look is verified: only the top
    // rows both agree on are known to be the page. The newer one may be the page changed by what
    // the turns did (a header that shrank once scrolled) or caught mid-change. When they agree on
    // no row, the first look is the screen as it was when the capture began.
    ImageView unstitchedLook() const {
        const ImageView newer = reference_->view();
        if (reference_.get() == first_.get()) {
            return newer;
        }
        const int agreeing = agreeingTopRows(first_->view(), newer);
        if (agreeing == 0) {
            return first_->view();
        }
        return newer.crop(0, 0, newer.width, agreeing).value_or(first_->view());
    }

    Result<ScrollCapture> finish() {
        if (Status retaken = retakeLastCovered(); !retaken) {
            return retaken.error();
        }
        const ImageView last = stitcher_ ? reference_->view() : unstitchedLook();
        Result<int> rows = finishStitch(stitcher_, last, maxRows_, sink_);
        if (!rows) {
            return rows.error();
        }
        ScrollCapture capture;
        capture.width = area_ ? area_->width : reference_->width();
        capture.rows = *rows;
        capture.steps = controller_.stepsTaken();
        capture.reason = controller_.stopReason().value_or(StopReason::endOfContent);
        capture.approximateSeams = approximateSeams_;
        return capture;
    }

    ScrolledView& view_;
    ImageRef first_;
    int maxRows_;
    StitchedRowSink& sink_;
    const std::function<void(const StepReport&)>& report_;
    std::stop_token stop_;
    StepController controller_;
    // The last stitched frame (the first frame until a turn is stitched), what every turn is
    // measured against, and the one stitched before it.
    ImageRef reference_;
    std::optional<EarlierStitch> earlier_;
    // What this turn's looks at one place saw change by itself, in view coordinates.
    std::vector<ViewRect> changingThisTurn_;
    std::optional<ContentArea> area_;
    // The floating parts of the last stitched seam.
    std::vector<ViewRect> lastFloating_;
    std::optional<ScrollStitcher> stitcher_;
    int approximateSeams_ = 0;
    // The first turn failed; the group is halved once the wheel is back.
    bool groupPastTheView_ = false;
};

std::string percent(double fraction) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", std::floor(fraction * 1000.0) / 10.0);
    return text;
}

std::string clicksText(int clicks) {
    return std::to_string(clicks) + (clicks == 1 ? " click" : " clicks");
}

} // namespace

std::string describe(const StepReport& report) {
    const std::string head = "scroll capture step " + std::to_string(report.index) + ": ";
    const std::string seam = "(seam " + percent(report.equalFraction) + " equal), ";
    const std::string clicks = clicksText(report.step.clicks);
    if (!report.step.towardsLaterContent) {
        switch (report.recovery) {
        case Recovery::lastRowsRetaken:
            return head + "the last stitched frame had changed; its rows taken again " + seam +
                   clicks + " up";
        case Recovery::lastRowsDropped:
            return head +
                   (report.verified ? "back at the frame before " + seam
                                    : "could not get back to the last good frame " + seam) +
                   clicks + " up; the last stitched rows are left out";
        default:
            return head + (report.verified ? "back " + std::to_string(report.shift) + " px short " +
                                                 seam + clicks + " up"
                                           : "could not get back to the last good frame " + seam +
                                                 clicks + " up");
        }
    }
    if (!report.verified) {
        return head + "seam not verified " + seam + clicks;
    }
    const char* after = report.recovery == Recovery::regionSettled ? ", once the region settled"
                        : report.recovery == Recovery::pointerMoved
                            ? ", once the pointer moved away"
                            : "";
    const std::string floating =
        report.floatingParts == 0
            ? ""
            : ", " + std::to_string(report.floatingParts) +
                  (report.floatingParts == 1 ? " floating part" : " floating parts") + " left out";
    const char* within = report.approximate ? ", to within half a row" : "";
    return head + "moved " + std::to_string(report.shift) + " px " + seam + clicks + after +
           floating + within;
}

std::string describe(const ScrollCapture& capture) {
    return "scroll capture done: " + std::to_string(capture.rows) + " rows, " +
           std::to_string(capture.steps) + (capture.steps == 1 ? " step, " : " steps, ") +
           "stopped because " + describe(capture.reason);
}

Result<ScrollCapture> runScrollCapture(ScrolledView& view, const ImageRef& first, int maxSteps,
                                       int maxRows, StitchedRowSink& sink,
                                       const std::function<void(const StepReport&)>& report,
                                       std::stop_token stop) {
    return CaptureRun(view, first, maxSteps, maxRows, sink, report, std::move(stop)).run();
}

} // namespace zentu::analysis
