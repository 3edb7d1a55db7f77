#pragma once

#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <vector>

namespace zentu {

// The quality every JPEG of the program is encoded at unless a caller says otherwise.
inline constexpr double defaultJpegQuality = 0.88;

// The baseline JPEG file (4:2:0 chroma subsampling) of a BGRX view, or why there is none (the
// view is empty or malformed, TurboJPEG failed, memory ran out). quality runs from 0.0 (smallest
// file) to 1.0 (best): it becomes the encoder's 1 to 100 scale as round(quality * 100), so 0.88 is
// 88; values beyond the ends are clamped to them and NaN means the default. Pure and thread-safe;
// never prints.
Result<std::vector<std::uint8_t>> encodeJPEG(const ImageView& image,
                                             double quality = defaultJpegQuality);

namespace jpeg {

// The encoder's 1 to 100 quality for a quality of 0.0 to 1.0, as encodeJPEG maps it.
int encoderQuality(double quality);

} // namespace jpeg

} // namespace zentu
