#pragma once

#include "capture/encode/png_band_encoder.h"
#include "capture/row_sink.h"

#include <memory>
#include <optional>
#include <vector>

namespace zentu::png {

// A row sink that encodes the rows it takes into a PNG file as they come.
class PngBandSink final : public RowSink {
  public:
    explicit PngBandSink(const EncodeSettings& settings = {}) : settings_(settings) {}

    Status begin(int width, int height) override;
    Status addRows(const ImageView& rows) override;

    // The PNG file once every row has come; else the encoder's reason.
    Result<std::vector<std::uint8_t>> finish();

    // The encoder's own failure, when the sink refused rows or a size (the grab that fed it then
    // stopped for that reason, not for one of its own).
    const std::optional<Error>& failure() const { return failure_; }

  private:
    Status remember(Status status);

    EncodeSettings settings_;
    std::unique_ptr<BandEncoder> encoder_;
    std::optional<Error> failure_;
};

} // namespace zentu::png
