#pragma once

#include "analysis/stitched_row_sink.h"
#include "capture/encode/png_row_stream.h"

#include <optional>
#include <string_view>

namespace zentu {

// The stitched rows of a scrolling capture encoded as PNG as they come, so the capture holds
// the compressed file in a spool and never the page's pixels.
class PngRowSink final : public analysis::StitchedRowSink {
  public:
    Status start(int width, int maxRows) override;
    Status takeRows(const ImageView& source, int from, int count) override;

    // Bytes of the file written so far.
    std::uint64_t spooledBytes() const { return stream_ ? stream_->spooledBytes() : 0; }

    // The whole PNG with the record in a tEXt chunk after the image data; the sink is spent.
    Result<SpoolFile> finish(std::string_view keyword, std::string_view record);

  private:
    std::optional<png::PngRowStream> stream_;
};

} // namespace zentu
