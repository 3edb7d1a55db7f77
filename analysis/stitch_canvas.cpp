/*
 * Holds a growing BGRX image in one anonymous private mapping, sized for its full capacity up
 * front. Rows are appended at the end, patched in place or dropped from the end, and rows_ marks
 * where the written part stops. Moves hand the mapping over, so a single canvas unmaps it.
 */
#include "analysis/stitch_canvas.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <utility>

namespace zentu::analysis {

int maxStitchedRows(int width) {
    // Wider images get fewer rows: 1920 columns allow 102400, 3840 allow 51200.
    if (width <= 0) {
        return 0;
    }
    // PNG and every row index here are 31-bit.
    return static_cast<int>(std::min<std::int64_t>(maxStitchedPixels / width, 1 << 30));
}

Result<StitchCanvas> StitchCanvas::reserve(int width, int capacityRows) {
    // Checked before the byte count is computed, which bounds it to four bytes for each of
    // maxStitchedPixels.
    if (width <= 0 || capacityRows <= 0 || capacityRows > maxStitchedRows(width)) {
        return Error::own("a stitched image of " + std::to_string(width) + " x " +
                          std::to_string(capacityRows) + " pixels is beyond the limit");
    }
    const std::size_t bytes =
        static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(capacityRows);
    // Address space only: pages are backed as rows are written, and never counted twice.
    void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pixels == MAP_FAILED) {
        return Error::own("cannot reserve " + std::to_string(bytes >> 20) +
                          " MiB for the stitched image");
    }
    return StitchCanvas(static_cast<std::uint8_t*>(pixels), bytes, width, capacityRows);
}

StitchCanvas::StitchCanvas(StitchCanvas&& other) noexcept
    : pixels_(std::exchange(other.pixels_, nullptr)),
      reservedBytes_(std::exchange(other.reservedBytes_, 0)), width_(other.width_),
      capacityRows_(other.capacityRows_), rows_(other.rows_) {}

StitchCanvas& StitchCanvas::operator=(StitchCanvas&& other) noexcept {
    if (this != &other) {
        release();
        pixels_ = std::exchange(other.pixels_, nullptr);
        reservedBytes_ = std::exchange(other.reservedBytes_, 0);
        width_ = other.width_;
        capacityRows_ = other.capacityRows_;
        rows_ = other.rows_;
    }
    return *this;
}

StitchCanvas::~StitchCanvas() {
    release();
}

void StitchCanvas::release() {
    if (pixels_ != nullptr) {
        munmap(pixels_, reservedBytes_);
        pixels_ = nullptr;
    }
}

// Trusts the caller on capacity. A source narrower than the canvas leaves columns that are zeroed,
// since truncate() may have left old pixels there: 80 columns into 100 copy 320 bytes and clear
// 80.
void StitchCanvas::appendRows(const ImageView& source, int from, int count) {
    const std::size_t stride = static_cast<std::size_t>(width_) * 4;
    const std::size_t copied = std::min(stride, static_cast<std::size_t>(source.width) * 4);
    for (int i = 0; i < count; ++i) {
        std::uint8_t* target = pixels_ + static_cast<std::size_t>(rows_ + i) * stride;
        std::memcpy(target, source.row(from + i), copied);
        std::memset(target + copied, 0, stride - copied);
    }
    rows_ += count;
}

// sourceRow points at column 0, not at `left`. Columns are clipped to the canvas, and an unwritten
// row or empty span is ignored.
void StitchCanvas::overwrite(int row, const std::uint8_t* sourceRow, int left, int right) {
    const int from = std::max(left, 0);
    const int to = std::min(right, width_);
    if (row < 0 || row >= rows_ || to <= from) {
        return;
    }
    std::uint8_t* target = pixels_ + static_cast<std::size_t>(row) * width_ * 4;
    std::memcpy(target + std::size_t{4} * from, sourceRow + std::size_t{4} * from,
                std::size_t{4} * static_cast<std::size_t>(to - from));
}

// Moves only the end mark, never upwards: with 100 rows written, 150 leaves 100.
void StitchCanvas::truncate(int rows) {
    rows_ = std::clamp(rows, 0, rows_);
}

// Borrows the mapping, so the pixels last only as long as it does.
ImageView StitchCanvas::view() const {
    return ImageView{pixels_, width_, rows_, static_cast<std::size_t>(width_) * 4};
}

} // namespace zentu::analysis
