/*
 * Keeps stitched rows in a canvas reserved by start(), refusing batches that do not fit.
 */
#include "analysis/stitched_row_sink.h"

namespace zentu::analysis {

Status KeptRows::start(int width, int maxRows) {
    Result<StitchCanvas> canvas = StitchCanvas::reserve(width, maxRows);
    if (!canvas) {
        return canvas.error();
    }
    canvas_.emplace(std::move(canvas).value());
    return Done{};
}

Status KeptRows::takeRows(const ImageView& source, int from, int count) {
    // Comparing with the remaining room avoids overflow in rows() + count; appendRows() itself
    // checks nothing.
    if (!canvas_ || count < 0 || count > canvas_->capacityRows() - canvas_->rows()) {
        return Error::own("the stitched image is beyond its capacity");
    }
    canvas_->appendRows(source, from, count);
    return Done{};
}

} // namespace zentu::analysis
