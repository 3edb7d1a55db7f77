#pragma once

// Lays a repaint of left-out windows over the screen's rows as they pass on to another sink, so
// the screen itself is grabbed straight from the root and only what the left-out windows cover
// is composed in the server.

#include "capture/common/rect.h"
#include "capture/row_sink.h"

#include <cstdint>
#include <vector>

namespace zentu::x11 {

// Passes rows on to `out`, each piece's pixels taken from `repaint` instead. The repaint's pixel
// (0, 0) lies at `repaintBounds`' corner; the pieces lie inside repaintBounds; both in the
// coordinates of the rows handed over (row 0 is the first row, column 0 the first column). Rows
// no piece touches pass on untouched, the others through a copy, or patched where they are when
// they come writable.
class RepaintedRows final : public RowSink {
  public:
    RepaintedRows(RowSink& out, const ImageView& repaint, const Rect& repaintBounds,
                  std::vector<Rect> pieces)
        : out_(out), repaint_(repaint), bounds_(repaintBounds), pieces_(std::move(pieces)) {}

    Status begin(int width, int height) override;
    Status addRows(const ImageView& rows) override;
    Status addWritableRows(std::uint8_t* writable, const ImageView& rows) override;

  private:
    // Lays the pieces over one row (number `row` of the whole image), `width` pixels.
    void patchRow(std::uint8_t* out, std::int64_t row, int width) const;
    Status passPatched(const ImageView& rows, int from, int count);

    RowSink& out_;
    ImageView repaint_;
    Rect bounds_;
    std::vector<Rect> pieces_;
    // The next row's number in the whole image.
    int nextRow_ = 0;
    std::vector<std::uint8_t> copy_;
};

} // namespace zentu::x11
