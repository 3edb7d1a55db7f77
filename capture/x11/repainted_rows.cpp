#include "capture/x11/repainted_rows.h"

#include <algorithm>
#include <cstring>

namespace zentu::x11 {

Status RepaintedRows::begin(int width, int height) {
    nextRow_ = 0;
    return out_.begin(width, height);
}

Status RepaintedRows::addRows(const ImageView& rows) {
    const int top = nextRow_;
    nextRow_ += rows.height;
    // The rows of this band the repaint reaches, relative to the band.
    const int from = static_cast<int>(std::clamp<std::int64_t>(bounds_.y - top, 0, rows.height));
    const int to =
        static_cast<int>(std::clamp<std::int64_t>(bounds_.bottom() - top, 0, rows.height));
    if (from >= to) {
        return out_.addRows(rows);
    }
    if (from > 0) {
        if (Status passed = out_.addRows(*rows.crop(0, 0, rows.width, from)); !passed) {
            return passed;
        }
    }
    if (Status passed = passPatched(rows, from, to - from); !passed) {
        return passed;
    }
    if (to < rows.height) {
        return out_.addRows(*rows.crop(0, to, rows.width, rows.height - to));
    }
    return Done{};
}

Status RepaintedRows::addWritableRows(std::uint8_t* writable, const ImageView& rows) {
    const int top = nextRow_;
    nextRow_ += rows.height;
    const int from = static_cast<int>(std::clamp<std::int64_t>(bounds_.y - top, 0, rows.height));
    const int to =
        static_cast<int>(std::clamp<std::int64_t>(bounds_.bottom() - top, 0, rows.height));
    for (int y = from; y < to; ++y) {
        patchRow(writable + static_cast<std::size_t>(y) * rows.strideBytes, top + y, rows.width);
    }
    return out_.addRows(rows);
}

void RepaintedRows::patchRow(std::uint8_t* out, std::int64_t row, int width) const {
    for (const Rect& piece : pieces_) {
        const std::int64_t left = std::max<std::int64_t>(piece.x, 0);
        const std::int64_t right = std::min<std::int64_t>(piece.right(), width);
        if (row < piece.y || row >= piece.bottom() || left >= right) {
            continue;
        }
        const std::uint8_t* source = repaint_.row(static_cast<int>(row - bounds_.y)) +
                                     static_cast<std::size_t>(left - bounds_.x) * bytesPerPixel;
        std::memcpy(out + static_cast<std::size_t>(left) * bytesPerPixel, source,
                    static_cast<std::size_t>(right - left) * bytesPerPixel);
    }
}

// Rows [from, from + count) of the band, copied with the pieces laid over them.
Status RepaintedRows::passPatched(const ImageView& rows, int from, int count) {
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * bytesPerPixel;
    copy_.resize(rowBytes * static_cast<std::size_t>(count));
    const int firstRow = nextRow_ - rows.height + from;
    for (int y = 0; y < count; ++y) {
        std::uint8_t* out = copy_.data() + static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(out, rows.row(from + y), rowBytes);
        patchRow(out, firstRow + y, rows.width);
    }
    return out_.addRows(ImageView{copy_.data(), rows.width, count, rowBytes});
}

} // namespace zentu::x11
