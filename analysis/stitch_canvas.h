#pragma once

#include "capture/image.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>

namespace zentu::analysis {

// The most pixels a stitched image may hold: 1920 x 102400, 750 MiB of BGRX. Long pages fit
// (over a hundred screens of a full-HD window) while the memory stays bounded.
inline constexpr std::int64_t maxStitchedPixels = std::int64_t{1920} * 102400;

// Rows a stitched image of `width` pixels may have under maxStitchedPixels.
int maxStitchedRows(int width);

// A BGRX image that grows downwards a batch of rows at a time up to a fixed row capacity. The
// capacity is reserved as address space at once and backed by memory only as rows are written,
// so the image never moves and never needs twice its size while growing.
class StitchCanvas {
  public:
    // A canvas of `width` columns for up to `capacityRows` rows, or why it cannot be had.
    static Result<StitchCanvas> reserve(int width, int capacityRows);

    StitchCanvas(StitchCanvas&& other) noexcept;
    StitchCanvas& operator=(StitchCanvas&& other) noexcept;
    StitchCanvas(const StitchCanvas&) = delete;
    StitchCanvas& operator=(const StitchCanvas&) = delete;
    ~StitchCanvas();

    int width() const { return width_; }
    int rows() const { return rows_; }
    int capacityRows() const { return capacityRows_; }

    // Copies `count` rows of the view's columns [0, width) starting at row `from` below the
    // rows written so far. The caller checks the capacity first (rows() + count must not exceed
    // capacityRows()).
    void appendRows(const ImageView& source, int from, int count);

    // Copies columns [left, right) of a source row over the same columns of a written row.
    void overwrite(int row, const std::uint8_t* sourceRow, int left, int right);

    // Forgets the rows from `rows` on (fewer than written so far), so they can be written again.
    void truncate(int rows);

    // The rows written so far.
    ImageView view() const;

  private:
    StitchCanvas(std::uint8_t* pixels, std::size_t reservedBytes, int width, int capacityRows)
        : pixels_(pixels), reservedBytes_(reservedBytes), width_(width),
          capacityRows_(capacityRows) {}
    void release();

    std::uint8_t* pixels_ = nullptr;
    std::size_t reservedBytes_ = 0;
    int width_ = 0;
    int capacityRows_ = 0;
    int rows_ = 0;
};

} // namespace zentu::analysis
