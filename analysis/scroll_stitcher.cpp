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

int ScrollStitcher::append(const ImageView& frame, int shift, std::span<const ViewRect> floating) {
    // The frame before this one showed the floating parts too: its own rows under them are no
    // page.
    noteCovered(floating, newestFrom_);
    const int wanted = std::clamp(shift, 0, area_.height());
    const int room = canvas_.capacityRows() - footerRows_ - canvas_.rows();
    const int rows = std::min(wanted, room);
    if (rows < wanted) {
        full_ = true;
    }
    // The new content is the bottom `wanted` rows of the content area; at the limit only the
    // upper ones of them fit.
    const int from = canvas_.rows();
    canvas_.appendRows(frame, area_.bottom - wanted, rows);
    lastAppendedRows_ = rows;
    newestOffset_ = from - (area_.bottom - wanted);
    newestFrom_ = from;
    uncoverFrom(frame, floating);
    noteCovered(floating, from);
    return rows;
}

void ScrollStitcher::noteCovered(std::span<const ViewRect> floating, int from) {
    if (!newestOffset_) {
        return;
    }
    for (const ViewRect& rect : floating) {
        for (int y = std::max(rect.top, area_.top); y < std::min(rect.bottom, area_.bottom); ++y) {
            const int row = y + *newestOffset_;
            if (row >= from && row < canvas_.rows()) {
                covered_.push_back({row, rect.left, std::min(rect.right, area_.width)});
            }
        }
    }
}

void ScrollStitcher::uncoverFrom(const ImageView& frame, std::span<const ViewRect> floating) {
    if (!newestOffset_) {
        return;
    }
    std::vector<CoveredSpan> still;
    for (const CoveredSpan& span : covered_) {
        const int y = span.row - *newestOffset_;
        if (y < area_.top || y >= area_.bottom) {
            still.push_back(span);
            continue;
        }
        int x = span.left;
        for (const ColumnSpan& free : uncoveredSpans(floating, y, span.left, span.right)) {
            if (free.left > x) {
                still.push_back({span.row, x, free.left});
            }
            canvas_.overwrite(span.row, frame.row(y), free.left, free.right);
            x = free.right;
        }
        if (x < span.right) {
            still.push_back({span.row, x, span.right});
        }
    }
    covered_ = std::move(still);
}

void ScrollStitcher::dropLast() {
    canvas_.truncate(canvas_.rows() - lastAppendedRows_);
    lastAppendedRows_ = 0;
    full_ = false;
    std::erase_if(covered_, [&](const CoveredSpan& span) { return span.row >= canvas_.rows(); });
    // Which frame the rows now last stem from is not known here: nothing more is noted for it.
    newestOffset_.reset();
}

ImageView ScrollStitcher::finish(const ImageView& lastFrame) {
    canvas_.appendRows(lastFrame, area_.bottom, footerRows_);
    return canvas_.view();
}

} // namespace zentu::analysis
