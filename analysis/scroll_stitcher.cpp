#include "analysis/scroll_stitcher.h"

#include <algorithm>
#include <string>

namespace zentu::analysis {

Result<ScrollStitcher> ScrollStitcher::begin(const ImageView& first, const ContentArea& area,
                                             int maxRows, StitchedRowSink& sink) {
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
    // One append never brings more than the content area's height.
    Result<StitchCanvas> held = StitchCanvas::reserve(area.width, area.height());
    if (!held) {
        return held.error();
    }
    if (Status started = sink.start(area.width, capacity); !started) {
        return started.error();
    }
    // The header is final at once; the content is held, as a floating part over it is only
    // found with the next frame.
    if (Status taken = sink.takeRows(first, 0, area.top); !taken) {
        return taken.error();
    }
    held->appendRows(first, area.top, area.height());
    ScrollStitcher stitcher(std::move(held).value(), area, footerRows, capacity, sink);
    stitcher.finalRows_ = area.top;
    stitcher.heldViewTop_ = area.top;
    return stitcher;
}

Result<int> ScrollStitcher::append(const ImageView& frame, int shift,
                                   std::span<const ViewRect> floating) {
    // The frame before showed the floating parts too: its held rows under them are taken from
    // this frame where it shows them free.
    noteCovered(floating);
    uncoverFrom(frame, shift, floating);
    // The rows appended before can no longer be taken back.
    if (Status passed = passHeldRows(); !passed) {
        return passed.error();
    }
    const int wanted = std::clamp(shift, 0, area_.height());
    const int room = maxRows_ - rows();
    // At the height limit the image ends with the page's content as far as it fits, without the
    // footer: an image cut short must be the page's beginning up to its last row, and the
    // footer does not follow the content there (below a status bar the page goes on; a band
    // taken for a footer may be page rows, which would go missing).
    if (wanted + footerRows_ > room) {
        full_ = true;
        keptFooterRows_ = 0;
    }
    const int rows = std::min(wanted, room);
    // The new content is the bottom `wanted` rows of the content area; at the limit only the
    // upper ones of them fit.
    held_.appendRows(frame, area_.bottom - wanted, rows);
    heldViewTop_ = area_.bottom - wanted;
    heldFirstFrame_ = false;
    noteCovered(floating);
    return rows;
}

void ScrollStitcher::dropLast() {
    if (heldFirstFrame_) {
        return;
    }
    held_.truncate(0);
    full_ = false;
    keptFooterRows_ = footerRows_;
    covered_.clear();
    heldViewTop_.reset();
}

void ScrollStitcher::noteCovered(std::span<const ViewRect> floating) {
    if (!heldViewTop_) {
        return;
    }
    for (const ViewRect& rect : floating) {
        const int from = std::max(rect.top, *heldViewTop_);
        const int to = std::min(rect.bottom, *heldViewTop_ + held_.rows());
        for (int y = from; y < to; ++y) {
            covered_.push_back({y - *heldViewTop_, rect.left, std::min(rect.right, area_.width)});
        }
    }
}

void ScrollStitcher::uncoverFrom(const ImageView& frame, int shift,
                                 std::span<const ViewRect> floating) {
    if (!heldViewTop_) {
        return;
    }
    std::vector<CoveredSpan> still;
    for (const CoveredSpan& span : covered_) {
        const int y = *heldViewTop_ + span.row - shift;
        if (y < area_.top || y >= area_.bottom) {
            still.push_back(span);
            continue;
        }
        int x = span.left;
        for (const ColumnSpan& free : uncoveredSpans(floating, y, span.left, span.right)) {
            if (free.left > x) {
                still.push_back({span.row, x, free.left});
            }
            held_.overwrite(span.row, frame.row(y), free.left, free.right);
            x = free.right;
        }
        if (x < span.right) {
            still.push_back({span.row, x, span.right});
        }
    }
    covered_ = std::move(still);
}

Status ScrollStitcher::passHeldRows() {
    const ImageView held = held_.view();
    if (Status taken = sink_->takeRows(held, 0, held.height); !taken) {
        return taken;
    }
    finalRows_ += held.height;
    held_.truncate(0);
    // What is still covered goes as it is: no later frame can show it.
    covered_.clear();
    return Done{};
}

Status ScrollStitcher::finish(const ImageView& lastFrame) {
    if (Status passed = passHeldRows(); !passed) {
        return passed;
    }
    if (Status taken = sink_->takeRows(lastFrame, area_.bottom, keptFooterRows_); !taken) {
        return taken;
    }
    finalRows_ += keptFooterRows_;
    return Done{};
}

Result<int> finishStitch(std::optional<ScrollStitcher>& stitcher, const ImageView& lastFrame,
                         int maxRows, StitchedRowSink& sink) {
    if (!stitcher) {
        const ContentArea whole{0, lastFrame.height, lastFrame.width};
        Result<ScrollStitcher> started = ScrollStitcher::begin(lastFrame, whole, maxRows, sink);
        if (!started) {
            return started.error();
        }
        stitcher.emplace(std::move(started).value());
    }
    if (Status finished = stitcher->finish(lastFrame); !finished) {
        return finished.error();
    }
    return stitcher->rows();
}

} // namespace zentu::analysis
