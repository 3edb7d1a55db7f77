/*
 * Builds the tall image in one canvas whose capacity is fixed in begin: the first frame's header
 * and content, then the strip each append adds, then the footer in finish. Room for the footer is
 * held back throughout, so finish can add it even at the height limit. dropLast can undo only the
 * latest append.
 */
#include "analysis/scroll_stitcher.h"

#include <algorithm>
#include <string>

namespace zentu::analysis {

Result<ScrollStitcher> ScrollStitcher::begin(const ImageView& first, const ContentArea& area,
                                             int maxRows) {
    const int footerRows = first.height - area.bottom;
    if (area.top < 0 || area.bottom > first.height || area.height() <= 0 || area.width <= 0 ||
        area.width > first.width) {
        return Error::own("the content area lies outside the frame");
    }
    const int capacity = std::min(maxRows, maxStitchedRows(area.width));
    if (area.bottom + footerRows > capacity) {
        return Error::own("one frame of " + std::to_string(first.height) +
                          " rows is beyond the height limit of " + std::to_string(capacity));
    }
    Result<StitchCanvas> canvas = StitchCanvas::reserve(area.width, capacity);
    if (!canvas) {
        return canvas.error();
    }
    canvas->appendRows(first, 0, area.bottom);
    return ScrollStitcher(std::move(canvas).value(), area, footerRows);
}

int ScrollStitcher::append(const ImageView& frame, int shift) {
    const int wanted = std::clamp(shift, 0, area_.height());
    // With a capacity of 1000, a footer of 40 and 900 rows stitched, room is 60: a shift of 100
    // then appends 60 rows and sets full_.
    const int room = canvas_.capacityRows() - footerRows_ - canvas_.rows();
    const int rows = std::min(wanted, room);
    if (rows < wanted) {
        full_ = true;
    }
    // The new content is the bottom `wanted` rows of the content area; at the limit only the
    // upper ones of them fit.
    canvas_.appendRows(frame, area_.bottom - wanted, rows);
    lastAppendedRows_ = rows;
    return rows;
}

void ScrollStitcher::dropLast() {
    canvas_.truncate(canvas_.rows() - lastAppendedRows_);
    // Zeroed so that a second call in a row removes nothing.
    lastAppendedRows_ = 0;
    full_ = false;
}

ImageView ScrollStitcher::finish(const ImageView& lastFrame) {
    canvas_.appendRows(lastFrame, area_.bottom, footerRows_);
    return canvas_.view();
}

} // namespace zentu::analysis
