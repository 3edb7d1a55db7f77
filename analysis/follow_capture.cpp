#include "analysis/follow_capture.h"

#include "analysis/frame_motion.h"
#include "analysis/seam_search.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace zentu::analysis {
namespace {

// A frame placed against the last placed one: its signed shift (positive towards later content)
// and, on the first movement, the content area found.
struct Placement {
    Seam seam;
    int shift = 0;
    std::optional<ContentArea> area;
};

// The shift of `later` against `earlier` within the area, when the content moved up by it.
Seam forwardSeam(const ImageView& earlier, const ImageView& later, const ContentArea& area) {
    std::vector<int> candidates = bandShiftCandidates(earlier, later, area);
    if (candidates.empty()) {
        candidates =
            exhaustiveShiftCandidates(earlier, later, area, area.height() - minOverlapRows);
    }
    return findSeam(earlier, later, area, candidates);
}

// The later frame placed against the earlier one in either direction: measured both ways, the
// verified fit that is better wins.
std::optional<Placement> place(const ImageView& earlier, const ImageView& later,
                               const std::optional<ContentArea>& area) {
    std::optional<Placement> best;
    for (const bool forwards : {true, false}) {
        const ImageView& top = forwards ? earlier : later;
        const ImageView& bottom = forwards ? later : earlier;
        Placement placed;
        if (area) {
            placed.seam = forwardSeam(top, bottom, *area);
        } else if (auto found = firstSeam(top, bottom)) {
            placed.seam = found->first;
            placed.area = found->second;
        }
        placed.shift = forwards ? placed.seam.fit.shift : -placed.seam.fit.shift;
        if (placed.seam.verified && placed.seam.fit.shift > 0 &&
            (!best || placed.seam.fit.equalFraction > best->seam.fit.equalFraction)) {
            best = std::move(placed);
        }
    }
    return best;
}

class FollowRun {
  public:
    FollowRun(WatchedView& view, const ImageRef& first, int maxRows, StitchedRowSink& sink,
              const std::function<void(const FollowReport&)>& report, std::stop_token stop)
        : view_(view), maxRows_(maxRows), sink_(sink), report_(report), stop_(std::move(stop)),
          reference_(first) {}

    Result<ScrollCapture> run() {
        // The host learns when the region is watched: scrolling before that is not followed.
        report_(FollowReport{0, 0, 0, true, 1.0, 0, {}});
        while (!full()) {
            Result<std::optional<ImageRef>> next = view_.nextFrame(stop_);
            if (!next) {
                return next.error();
            }
            if (!*next) {
                break;
            }
            if (Status taken = take(std::move(**next)); !taken) {
                return taken.error();
            }
        }
        return finish();
    }

  private:
    bool full() const { return stitcher_ && stitcher_->full(); }

    Status take(ImageRef frame) {
        if (frame->width() != reference_->width() || frame->height() != reference_->height()) {
            return Error::own("the scrolled region changed size during the capture");
        }
        if (unchanged(reference_->view(), frame->view(),
                      area_.value_or(wholeFrame(frame->view())))) {
            return Done{};
        }
        const std::optional<Placement> placed = place(reference_->view(), frame->view(), area_);
        if (!placed) {
            ++unplaced_;
            // Told once per run of frames that fit nowhere, not once per frame of it.
            if (!lost_) {
                report_(FollowReport{movements_, unplaced_, 0, false, 0.0, rows(), {}});
            }
            lost_ = true;
            return Done{};
        }
        lost_ = false;
        if (Status stitched = stitch(*placed, frame); !stitched) {
            return stitched;
        }
        ++movements_;
        report_(FollowReport{movements_, unplaced_, placed->shift, true,
                             placed->seam.fit.equalFraction, rows(), stitcher_->heldRows()});
        return Done{};
    }

    // Stitches what the frame shows below the rows stitched so far, and makes it the frame the
    // next one is measured against.
    Status stitch(const Placement& placed, const ImageRef& frame) {
        if (!area_) {
            area_ = placed.area;
            Result<ScrollStitcher> started =
                ScrollStitcher::begin(reference_->view(), *area_, maxRows_, sink_);
            if (!started) {
                return started.error();
            }
            stitcher_.emplace(std::move(started).value());
            bottom_ = area_->height();
        }
        top_ += placed.shift;
        const int beyond = top_ + area_->height() - bottom_;
        if (beyond > 0) {
            Result<int> appended = stitcher_->append(frame->view(), beyond);
            if (!appended) {
                return appended.error();
            }
            bottom_ += *appended;
        }
        reference_ = frame;
        return Done{};
    }

    int rows() const { return stitcher_ ? stitcher_->rows() : 0; }

    Result<ScrollCapture> finish() {
        Result<int> rows = finishStitch(stitcher_, reference_->view(), maxRows_, sink_);
        if (!rows) {
            return rows.error();
        }
        ScrollCapture capture;
        capture.width = area_ ? area_->width : reference_->width();
        capture.rows = *rows;
        capture.steps = movements_;
        capture.reason = full() ? StopReason::heightLimit : StopReason::stoppedByHost;
        return capture;
    }

    WatchedView& view_;
    int maxRows_;
    StitchedRowSink& sink_;
    const std::function<void(const FollowReport&)>& report_;
    std::stop_token stop_;
    // The last placed frame, where its content area's top lies on the page (the first frame's at
    // 0), and how far down the page the stitched content reaches.
    ImageRef reference_;
    int top_ = 0;
    int bottom_ = 0;
    std::optional<ContentArea> area_;
    std::optional<ScrollStitcher> stitcher_;
    int movements_ = 0;
    int unplaced_ = 0;
    bool lost_ = false;
};

} // namespace

std::string describe(const FollowReport& report, bool sideways) {
    if (report.movements == 0 && report.verified) {
        return "follow capture: watching the region; scroll it";
    }
    if (!report.verified) {
        return "follow capture: a frame fits nowhere near the last placed one (" +
               std::to_string(report.unplacedFrames) +
               " so far); scroll back to where it was to go on";
    }
    char seam[32];
    std::snprintf(seam, sizeof seam, "%.1f%%", std::floor(report.equalFraction * 1000.0) / 10.0);
    const char* towards =
        report.shift >= 0 ? (sideways ? "right " : "down ") : (sideways ? "left " : "up ");
    return "follow capture movement " + std::to_string(report.movements) + ": " + towards +
           std::to_string(std::abs(report.shift)) + " px (seam " + seam + " equal), " +
           std::to_string(report.rows) + (sideways ? " columns" : " rows");
}

Result<ScrollCapture> runFollowCapture(WatchedView& view, const ImageRef& first, int maxRows,
                                       StitchedRowSink& sink,
                                       const std::function<void(const FollowReport&)>& report,
                                       std::stop_token stop) {
    return FollowRun(view, first, maxRows, sink, report, std::move(stop)).run();
}

} // namespace zentu::analysis
