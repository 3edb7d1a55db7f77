#include "analysis/scroll_capture_session.h"

#include "analysis/content_area.h"
#include "analysis/seam_search.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace zentu::analysis {
namespace {

ContentArea wholeFrame(const ImageView& frame) {
    return ContentArea{0, frame.height, frame.width};
}

// Whether the content area shows exactly what it showed before: nothing moved, whatever the
// content (a blank page moved by a few rows looks the same, and stitching nothing is right).
bool unchanged(const ImageView& earlier, const ImageView& later, const ContentArea& area) {
    for (int y = area.top; y < area.bottom; ++y) {
        if (!rowsEqual(earlier, y, later, y, area.width)) {
            return false;
        }
    }
    return true;
}

// The first turn: the content area is not known yet, so every positive shift a band suggests is
// tried with the area it implies, and the best verified one wins.
std::optional<std::pair<Seam, ContentArea>> firstSeam(const ImageView& earlier,
                                                      const ImageView& later) {
    std::optional<std::pair<Seam, ContentArea>> best;
    for (const int shift : bandShiftCandidates(earlier, later, wholeFrame(later))) {
        if (shift <= 0) {
            continue;
        }
        const std::optional<ContentArea> area = detectContentArea(earlier, later, shift);
        if (!area) {
            continue;
        }
        const int candidates[] = {shift};
        const Seam seam = findSeam(earlier, later, *area, candidates);
        if (seam.verified && seam.fit.shift > 0 &&
            (!best || seam.fit.equalFraction > best->first.fit.equalFraction)) {
            best.emplace(seam, *area);
        }
    }
    return best;
}

// How often a turn that moved less than planned is looked at again.
constexpr int maxExtraLooks = 2;

Error sizeChanged() {
    return Error::own("the scrolled region changed size during the capture");
}

struct Measurement {
    Seam seam;
    // Found on the first turn that moved.
    std::optional<ContentArea> area;
};

// The shift between the last stitched frame and a new one: within the known content area, or,
// before it is known, with the area each candidate implies.
Measurement measure(const Image& reference, const Image& frame,
                    const std::optional<ContentArea>& area, const ScrollStep& step) {
    const ImageView earlier = reference.view();
    const ImageView later = frame.view();
    Measurement measured;
    if (unchanged(earlier, later, area.value_or(wholeFrame(later)))) {
        measured.seam = Seam{SeamFit{0, 1.0}, true};
    } else if (!area) {
        if (auto found = firstSeam(earlier, later)) {
            measured.seam = found->first;
            measured.area = found->second;
        }
    } else {
        std::vector<int> candidates = bandShiftCandidates(earlier, later, *area);
        candidates.push_back(0);
        if (step.expectedShift > 0) {
            candidates.push_back(step.expectedShift);
        }
        measured.seam = findSeam(earlier, later, *area, candidates);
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
    if (!report.step.towardsLaterContent) {
        return head + (report.verified ? "back " + std::to_string(report.shift) + " px short " +
                                             seam + clicksText(report.step.clicks) + " up"
                                       : "could not get back to the last good frame " + seam +
                                             clicksText(report.step.clicks) + " up");
    }
    if (!report.verified) {
        return head + "seam not verified " + seam + clicksText(report.step.clicks);
    }
    return head + "moved " + std::to_string(report.shift) + " px " + seam +
           clicksText(report.step.clicks);
}

std::string describe(const ScrollCapture& capture) {
    return "scroll capture done: " + std::to_string(capture.image.height) + " rows, " +
           std::to_string(capture.steps) + (capture.steps == 1 ? " step, " : " steps, ") +
           "stopped because " + describe(capture.reason);
}

Result<ScrollCapture> runScrollCapture(ScrolledView& view, const ImageRef& first, int maxSteps,
                                       int maxRows,
                                       const std::function<void(const StepReport&)>& report) {
    ImageRef reference = first;
    std::optional<ContentArea> area;
    StepController controller(first->height(), maxSteps);
    ScrollCapture capture;

    while (const std::optional<ScrollStep> step = controller.next()) {
        Result<ImageRef> settled = view.scrollAndSettle(*step);
        if (!settled) {
            return settled.error();
        }
        ImageRef frame = std::move(settled).value();
        if (frame->width() != first->width() || frame->height() != first->height()) {
            return sizeChanged();
        }
        Measurement measured = measure(*reference, *frame, area, *step);
        // Less movement than planned is the end of the content or an application that paused
        // mid-scroll: only a second look tells them apart. The first turn has no plan yet.
        for (int look = 0; look < maxExtraLooks && worthAnotherLook(measured, *step, look);
             ++look) {
            Result<std::optional<ImageRef>> further = view.awaitFurtherChange();
            if (!further) {
                return further.error();
            }
            if (!*further) {
                break;
            }
            frame = std::move(**further);
            if (frame->width() != first->width() || frame->height() != first->height()) {
                return sizeChanged();
            }
            measured = measure(*reference, *frame, area, *step);
        }
        const Seam seam = measured.seam;
        const std::optional<ContentArea> foundArea = measured.area;
        report(StepReport{controller.stepsTaken() + 1, *step, seam.verified, seam.fit.shift,
                          seam.fit.equalFraction});

        const StepDecision decision = controller.record({seam.verified, seam.fit.shift});
        if (decision.stitch) {
            if (!area) {
                area = foundArea;
                Result<ScrollStitcher> started =
                    ScrollStitcher::begin(reference->view(), *area, maxRows);
                if (!started) {
                    return started.error();
                }
                capture.stitcher.emplace(std::move(started).value());
                controller.setContentHeight(area->height());
            }
            capture.stitcher->append(frame->view(), seam.fit.shift);
            reference = frame;
            if (capture.stitcher->full()) {
                controller.stop(StopReason::heightLimit);
            }
        }
    }
    if (!capture.stitcher) {
        // Nothing moved, or the first turn could not be verified: the first frame as it is.
        Result<ScrollStitcher> started =
            ScrollStitcher::begin(first->view(), wholeFrame(first->view()), maxRows);
        if (!started) {
            return started.error();
        }
        capture.stitcher.emplace(std::move(started).value());
    }
    capture.image = capture.stitcher->finish(reference->view());
    capture.steps = controller.stepsTaken();
    capture.reason = controller.stopReason().value_or(StopReason::endOfContent);
    return capture;
}

} // namespace zentu::analysis
