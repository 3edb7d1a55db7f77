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
    if (Status taken = sink.takeRows(first, 0, area.bottom); !taken) {
        return taken.error();
    }
    ScrollStitcher stitcher(std::move(held).value(), area, footerRows, capacity, sink);
    stitcher.finalRows_ = area.bottom;
    return stitcher;
}

Result<int> ScrollStitcher::append(const ImageView& frame, int shift) {
    // The rows appended before can no longer be taken back.
    if (Status passed = passHeldRows(); !passed) {
        return passed.error();
    }
    const int wanted = std::clamp(shift, 0, area_.height());
    const int room = maxRows_ - footerRows_ - rows();
    const int rows = std::min(wanted, room);
    if (rows < wanted) {
        full_ = true;
    }
    // The new content is the bottom `wanted` rows of the content area; at the limit only the
    // upper ones of them fit.
    held_.appendRows(frame, area_.bottom - wanted, rows);
    return rows;
}

void ScrollStitcher::dropLast() {
    held_.truncate(0);
    full_ = false;
}

Status ScrollStitcher::passHeldRows() {
    const ImageView held = held_.view();
    if (Status taken = sink_->takeRows(held, 0, held.height); !taken) {
        return taken;
    }
    finalRows_ += held.height;
    held_.truncate(0);
    return Done{};
}

Status ScrollStitcher::finish(const ImageView& lastFrame) {
    if (Status passed = passHeldRows(); !passed) {
        return passed;
    }
    if (Status taken = sink_->takeRows(lastFrame, area_.bottom, footerRows_); !taken) {
        return taken;
    }
    finalRows_ += footerRows_;
    return Done{};
}

} // namespace zentu::analysis
