#pragma once

#include "capture/encode/png_rows.h"
#include "capture/image.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu {

// The PNG file (opaque 8-bit RGB, lossless) of a BGRX view, or why there is none (the view is
// empty or malformed, memory ran out, the compressor failed). Pure and thread-safe; never prints.
Result<std::vector<std::uint8_t>> encodePNG(const ImageView& image);

namespace png {

// The knobs encodePNG fixes: Sub on every row and ISA-L level 1 were measured to be the fastest
// setting that keeps files within 1.5 times the size of libpng's (docs/performance.md). The
// benchmark compares other settings against them.
struct EncodeSettings {
    FilterChoice filterChoice = FilterChoice::alwaysSub;
    // ISA-L compression level, 0 to 3.
    int deflateLevel = 1;
    // The tallest image accepted. A stitched scrolling capture, bounded by its own limit, may be
    // taller than any screen.
    std::int64_t maxHeight = maxImageSide;
    // Threads that deflate strips of the image at once; 0 picks by the cores the process may use
    // (capture/encode/strip_compressor.h), and only once the first strip shows the image costly
    // to compress (capture/encode/png_band_encoder.cpp).
    int threads = 0;
    // Filtered bytes per strip: each strip is compressed on its own, ending in a full flush, so
    // strips much smaller than this lose compression for little gain in speed.
    std::size_t stripBytes = std::size_t{512} * 1024;
};

// encodePNG with chosen settings.
Result<std::vector<std::uint8_t>> encodeWith(const ImageView& image,
                                             const EncodeSettings& settings);

} // namespace png

} // namespace zentu
