#pragma once

#include "analysis/stitch_canvas.h"
#include "capture/image.h"
#include "capture/result.h"

#include <optional>

namespace zentu::analysis {

// Where a stitched image's rows go once they are final, top to bottom: an encoder that writes
// them out as they come (so a long page is never held whole), or a store that keeps them.
class StitchedRowSink {
  public:
    virtual ~StitchedRowSink() = default;
    // Called once, before any rows: the image is `width` pixels wide and at most maxRows tall.
    virtual Status start(int width, int maxRows) = 0;
    // Takes `count` rows of the view from row `from` on, its columns [0, width).
    virtual Status takeRows(const ImageView& source, int from, int count) = 0;
};

// A sink that keeps the whole image, for the callers that want its pixels.
class KeptRows final : public StitchedRowSink {
  public:
    Status start(int width, int maxRows) override;
    Status takeRows(const ImageView& source, int from, int count) override;
    // The rows taken so far (none before start).
    ImageView view() const { return canvas_ ? canvas_->view() : ImageView{}; }

  private:
    std::optional<StitchCanvas> canvas_;
};

} // namespace zentu::analysis
