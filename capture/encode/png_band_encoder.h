#pragma once

#include "capture/encode/png_encoder.h"
#include "capture/encode/strip_compressor.h"
#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zentu::png {

// Encodes a PNG file from rows handed over top to bottom in bands, so a caller that grabs the
// image band by band needs no copy of the whole frame: each band is filtered as it comes (the
// band's memory may be reused as soon as addRows returns), and strips of filtered rows are
// deflated on worker threads while the next bands arrive, where the content makes it pay.
//
//   Result<std::unique_ptr<BandEncoder>> encoder = BandEncoder::create(width, height, {});
//   (*encoder)->addRows(band);  ...  Result<std::vector<std::uint8_t>> png = (*encoder)->finish();
class BandEncoder {
  public:
    // An encoder for a width x height image, or why there is none (a size the settings refuse,
    // memory ran out).
    static Result<std::unique_ptr<BandEncoder>> create(int width, int height,
                                                       const EncodeSettings& settings);
    ~BandEncoder();
    BandEncoder(const BandEncoder&) = delete;
    BandEncoder& operator=(const BandEncoder&) = delete;

    // The next rows of the image; the view's width must be the image's, and no more rows than the
    // image has may come in all.
    Status addRows(const ImageView& rows);

    // The whole PNG file once every row has come; else why not.
    Result<std::vector<std::uint8_t>> finish();

  private:
    BandEncoder(int width, int height, const EncodeSettings& settings);
    void filterRowIntoStrip(const std::uint8_t* bgrx, const std::uint8_t* previousBgrx);
    void endStrip();

    int width_;
    int height_;
    FilterChoice filterChoice_;
    std::size_t filteredRowBytes_;
    std::size_t rowsPerStrip_;
    StripCompressor strips_;
    // Workers to start: from the outset when the settings ask for them, else after the first
    // strip, when it compressed poorly enough to pay for them.
    int threads_ = 0;
    std::size_t stripsDone_ = 0;
    std::unique_ptr<std::uint8_t[]> scratch_;
    // The last row of the band before, for the filters that look at the row above: the band's
    // own memory may already hold other pixels.
    std::vector<std::uint8_t> previousRow_;
    int rowsDone_ = 0;
    std::uint8_t* strip_ = nullptr;
    std::size_t rowsInStrip_ = 0;
    std::uint32_t adler_ = 1;
};

} // namespace zentu::png
