/*
 * Keeps the page's rows while start and takeRows run, then scales and encodes them in one go in
 * finish, which therefore has to come after the last takeRows.
 */
#include "scrolling/layout_size_rows.h"

#include "capture/common/scaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zentu {

namespace {

// The rows of a `width`-wide image shrunk to `layoutWidth`, at least one.
int shrunkRows(int rows, int width, int layoutWidth) {
    // Computed in double, so rows * layoutWidth cannot overflow int; 1001 rows at width 1500
    // shrunk to 1000 give 667.
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(rows) * layoutWidth /
                                                    std::max(width, 1))));
}

} // namespace

Status LayoutSizeRows::start(int width, int maxRows) {
    if (Status kept = kept_.start(width, maxRows); !kept) {
        return kept;
    }
    // Rounded like the real height in finish, so a page within maxRows stays within the PNG's
    // limit.
    return png_.start(layoutWidth_, shrunkRows(maxRows, width, layoutWidth_));
}

Status LayoutSizeRows::takeRows(const ImageView& source, int from, int count) {
    return kept_.takeRows(source, from, count);
}

Result<int> LayoutSizeRows::finish() {
    const ImageView page = kept_.view();
    // Leaves before shrunkRows, which would make one row out of none.
    if (page.height == 0) {
        return 0;
    }
    const int rows = shrunkRows(page.height, page.width, layoutWidth_);
    const std::size_t stride = static_cast<std::size_t>(layoutWidth_) * bytesPerPixel;
    std::vector<std::uint8_t> shrunk(stride * static_cast<std::size_t>(rows));
    if (Status scaled = scaleInto(page, {shrunk.data(), layoutWidth_, rows, stride}); !scaled) {
        return scaled.error();
    }
    if (Status taken = png_.takeRows(ImageView{shrunk.data(), layoutWidth_, rows, stride}, 0, rows);
        !taken) {
        return taken.error();
    }
    return rows;
}

} // namespace zentu
