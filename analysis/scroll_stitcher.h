#pragma once

#include "analysis/pixel_match.h"
#include "analysis/stitch_canvas.h"

namespace zentu::analysis {

// Pieces the frames of a scrolled region into one tall image: the frozen header once at the top
// (from the first frame), the content as it scrolled by, the frozen footer once at the bottom
// (from the last frame), and never the scrollbar columns.
class ScrollStitcher {
  public:
    // Starts with the first frame's header and content. The image will hold at most maxRows
    // rows, footer included (at most maxStitchedRows of the content width); the memory for them
    // is reserved here, or the reason it cannot be is returned.
    static Result<ScrollStitcher> begin(const ImageView& first, const ContentArea& area,
                                        int maxRows);

    // Appends the content rows a later frame shows below what is stitched so far, the content
    // having moved up by `shift` rows since the frame appended before it. Gives the number of rows
    // appended: fewer than shift only when the height limit was reached (then full()).
    int append(const ImageView& frame, int shift);

    // Takes back the rows the last append added (nothing when there was none since begin or the
    // last dropLast): a later look showed they held something that was not the page.
    void dropLast();

    // True once the height limit has been reached.
    bool full() const { return full_; }
    int rows() const { return canvas_.rows(); }

    // Adds the footer of the last frame and gives the finished image, valid while the stitcher
    // lives. Nothing may be appended afterwards.
    ImageView finish(const ImageView& lastFrame);

  private:
    ScrollStitcher(StitchCanvas canvas, const ContentArea& area, int footerRows)
        : canvas_(std::move(canvas)), area_(area), footerRows_(footerRows) {}

    StitchCanvas canvas_;
    ContentArea area_;
    int footerRows_;
    bool full_ = false;
    int lastAppendedRows_ = 0;
};

} // namespace zentu::analysis
