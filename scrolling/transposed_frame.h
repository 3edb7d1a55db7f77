#pragma once

// A sideways capture runs the downward analysis on frames turned about their main diagonal:
// a horizontal movement then is a vertical one, a frozen first column the frozen header, and a
// vertical scrollbar that does not move a frozen footer.

#include "analysis/stitched_row_sink.h"
#include "capture/image.h"

#include <optional>

namespace zentu {

// The view mirrored about its main diagonal: pixel (x, y) of the result is pixel (y, x) of the
// view, so it is view.height wide and view.width tall. Null when the memory cannot be had.
ImageRef transposedFrame(const ImageView& view);

// Keeps the stitched rows of transposed frames (the page's columns) and hands them, turned back,
// to the page's own sink at the end. The columns are held whole until then (4 bytes a pixel), so
// a sideways page's memory grows with its width: a PNG row spans the whole page, and is known
// only once every column is.
class TransposedRows final : public analysis::StitchedRowSink {
  public:
    explicit TransposedRows(analysis::StitchedRowSink& page) : page_(page) {}

    Status start(int width, int maxRows) override { return kept_.start(width, maxRows); }
    Status takeRows(const ImageView& source, int from, int count) override {
        return kept_.takeRows(source, from, count);
    }

    // Turns the kept columns back and writes them to the page's sink as its rows; gives how
    // many columns the page has.
    Result<int> finish();

  private:
    analysis::KeptRows kept_;
    analysis::StitchedRowSink& page_;
};

} // namespace zentu
