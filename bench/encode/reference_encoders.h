#pragma once

#include "capture/encode/png_rows.h"
#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <vector>

namespace zentu::bench {

// libpng with its defaults (zlib level 6, adaptive filtering): the reference for speed and size.
Result<std::vector<std::uint8_t>> encodeWithLibpng(const ImageView& image);

// libspng at the given zlib level (-1: its default) and filter set (its SPNG_FILTER_CHOICE bits,
// -1: its default).
Result<std::vector<std::uint8_t>> encodeWithLibspng(const ImageView& image, int zlibLevel,
                                                    int filterBits);

// The program's own PNG container and row filters around libdeflate at the given level.
Result<std::vector<std::uint8_t>> encodeWithLibdeflate(const ImageView& image, int level,
                                                       png::FilterChoice filterChoice);

} // namespace zentu::bench
