#pragma once

#include "analysis/pixel_match.h"
#include "analysis/stitch_canvas.h"
#include "analysis/stitched_row_sink.h"
#include "analysis/view_rect.h"

#include <optional>
#include <span>
#include <vector>

namespace zentu::analysis {

// Pieces the frames of a scrolled region into one tall image: the frozen header once at the top
// (from the first frame), the content as it scrolled by, the frozen footer once at the bottom
// (from the last frame), and never the scrollbar columns. Rows go to a sink as soon as nothing
// can take them back: only the last append's rows are held here, so a page of any length costs
// one content area of memory. What floats over the content (a button, a banner) is kept out:
// held pixels a frame showed under a floating part are taken again from the next frame where
// they show uncovered, so a floating part stays only where no frame showed the page free.
class ScrollStitcher {
  public:
    // Starts with the first frame's header and content, handed to the sink at once. The image
    // will hold at most maxRows rows, footer included (at most maxStitchedRows of the content
    // width), or the reason it cannot is returned. The sink outlives the stitcher.
    static Result<ScrollStitcher> begin(const ImageView& first, const ContentArea& area,
                                        int maxRows, StitchedRowSink& sink);

    // Appends the content rows a later frame shows below what is stitched so far, the content
    // having moved up by `shift` rows since the frame appended before it, with the parts that
    // float over the content of both frames (view coordinates). Gives the number of rows
    // appended: fewer than shift only when the height limit was reached (then full()). At the
    // limit, the footer too being more than fits, the image ends with the content: the footer is
    // left out. Fails when the sink does, as it takes the rows of the append before.
    Result<int> append(const ImageView& frame, int shift, std::span<const ViewRect> floating = {});

    // Takes back the rows the last append added (nothing when there was none since begin or the
    // last dropLast): a later look showed they held something that was not the page.
    void dropLast();

    // Whether some held pixels still show a floating part of the frame they came from.
    bool anyCovered() const { return !covered_.empty(); }

    // Takes the held pixels still covered from a frame at the newest frame's position in which
    // nothing floats over them any more (the pointer moved off what it made show).
    void retakeCovered(const ImageView& samePlace) { uncoverFrom(samePlace, 0, {}); }

    // True once the height limit has been reached.
    bool full() const { return full_; }
    // Rows stitched so far, the ones still held included.
    int rows() const { return finalRows_ + held_.rows(); }
    // The newest stitched rows, still held (the last append's; none after begin or dropLast).
    ImageView heldRows() const { return held_.view(); }

    // Hands the held rows and the footer of the last frame to the sink. Nothing may be appended
    // afterwards.
    Status finish(const ImageView& lastFrame);

  private:
    ScrollStitcher(StitchCanvas held, const ContentArea& area, int footerRows, int maxRows,
                   StitchedRowSink& sink)
        : held_(std::move(held)), area_(area), footerRows_(footerRows), keptFooterRows_(footerRows),
          maxRows_(maxRows), sink_(&sink) {}
    Status passHeldRows();

    // Columns [left, right) of a held row that a floating part covered in its frame.
    struct CoveredSpan {
        int row = 0;
        int left = 0;
        int right = 0;
    };
    // Notes the held pixels that lie under the floating parts in the newest frame.
    void noteCovered(std::span<const ViewRect> floating);
    // Takes the covered held pixels from a frame whose content moved up by `shift` rows since the
    // newest frame, where it shows them uncovered; the rest stay covered.
    void uncoverFrom(const ImageView& frame, int shift, std::span<const ViewRect> floating);

    StitchCanvas held_;
    ContentArea area_;
    int footerRows_;
    // The footer rows the image ends with: all of them, none at the height limit.
    int keptFooterRows_;
    int maxRows_;
    StitchedRowSink* sink_;
    int finalRows_ = 0;
    bool full_ = false;
    // The newest frame's view row of held row 0; none after dropLast.
    std::optional<int> heldViewTop_;
    // The held rows are the first frame's content, which dropLast leaves.
    bool heldFirstFrame_ = true;
    std::vector<CoveredSpan> covered_;
};

// Ends a capture's stitch with the last frame's footer: when nothing was stitched (nothing moved,
// no movement could be verified), the stitch starts first from the last frame as it is, whole.
// Gives the rows stitched.
Result<int> finishStitch(std::optional<ScrollStitcher>& stitcher, const ImageView& lastFrame,
                         int maxRows, StitchedRowSink& sink);

} // namespace zentu::analysis
