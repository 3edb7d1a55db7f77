#pragma once

#include "analysis/stitched_row_sink.h"
#include "scrolling/png_row_sink.h"

namespace zentu {

// Rows stitched at a display's own pixels, for a page asked for at the layout size: kept until
// the page ends, then shrunk to `layoutWidth` (rows in proportion) into the PNG sink. A shrink
// by a fractional scale needs rows from both sides of each output row, so it waits for the whole
// page; only this size holds the page's pixels, the default streams them out.
class LayoutSizeRows final : public analysis::StitchedRowSink {
  public:
    LayoutSizeRows(PngRowSink& png, int layoutWidth) : png_(png), layoutWidth_(layoutWidth) {}

    Status start(int width, int maxRows) override;
    Status takeRows(const ImageView& source, int from, int count) override;

    // Shrinks the kept rows into the PNG sink; the rows the PNG got.
    Result<int> finish();

  private:
    PngRowSink& png_;
    int layoutWidth_;
    analysis::KeptRows kept_;
};

} // namespace zentu
