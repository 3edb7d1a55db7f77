#pragma once

#include "analysis/pixel_match.h"
#include "analysis/stitch_canvas.h"
#include "analysis/view_rect.h"

#include <optional>
#include <span>
#include <vector>

namespace zentu::analysis {

// Pieces the frames of a scrolled region into one tall image: the frozen header once at the top
// (from the first frame), the content as it scrolled by, the frozen footer once at the bottom
// (from the last frame), and never the scrollbar columns. What floats over the content (a button,
// a banner) is kept out: pixels a frame showed under a floating part are taken again from the
// first later frame that shows them uncovered, so a floating part stays only where no frame
// showed the page (where the last frame shows it, or where it never moved off the page).
class ScrollStitcher {
  public:
    // Starts with the first frame's header and content. The image will hold at most maxRows
    // rows, footer included (at most maxStitchedRows of the content width); the memory for them
    // is reserved here, or the reason it cannot be is returned.
    static Result<ScrollStitcher> begin(const ImageView& first, const ContentArea& area,
                                        int maxRows);

    // Appends the content rows a later frame shows below what is stitched so far, the content
    // having moved up by `shift` rows since the frame appended before it, with the parts that
    // float over the content of both frames (view coordinates). Gives the number of rows
    // appended: fewer than shift only when the height limit was reached (then full()).
    int append(const ImageView& frame, int shift, std::span<const ViewRect> floating = {});

    // Takes back the rows the last append added (nothing when there was none since begin or the
    // last dropLast): a later look showed they held something that was not the page.
    void dropLast();

    // Whether some stitched pixels still show a floating part of the frame they came from.
    bool anyCovered() const { return !covered_.empty(); }

    // Takes the pixels still covered from a frame at the newest frame's position in which
    // nothing floats over them any more (the pointer moved off what it made show).
    void retakeCovered(const ImageView& samePlace) { uncoverFrom(samePlace, {}); }

    // True once the height limit has been reached.
    bool full() const { return full_; }
    int rows() const { return canvas_.rows(); }

    // Adds the footer of the last frame and gives the finished image, valid while the stitcher
    // lives. Nothing may be appended afterwards.
    ImageView finish(const ImageView& lastFrame);

  private:
    // Columns [left, right) of a stitched row that a floating part covered in its frame.
    struct CoveredSpan {
        int row = 0;
        int left = 0;
        int right = 0;
    };

    // Notes the pixels of the newest frame's own rows (from canvas row `from` on) that lie under
    // the floating parts.
    void noteCovered(std::span<const ViewRect> floating, int from);
    // Takes the covered pixels the frame shows uncovered from it; the rest stay covered.
    void uncoverFrom(const ImageView& frame, std::span<const ViewRect> floating);

    ScrollStitcher(StitchCanvas canvas, const ContentArea& area, int footerRows)
        : canvas_(std::move(canvas)), area_(area), footerRows_(footerRows) {}

    StitchCanvas canvas_;
    ContentArea area_;
    int footerRows_;
    bool full_ = false;
    int lastAppendedRows_ = 0;
    // Canvas row = view row + this for the newest frame; none after dropLast.
    std::optional<int> newestOffset_ = 0;
    // The first canvas row the newest frame wrote.
    int newestFrom_ = 0;
    std::vector<CoveredSpan> covered_;
};

} // namespace zentu::analysis
