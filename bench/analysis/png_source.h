#pragma once

#include "capture/image.h"
#include "capture/result.h"

#include <memory>
#include <string>

namespace zentu::bench {

// Decodes a PNG file into a BGRX image.
Result<std::shared_ptr<Image>> loadPng(const std::string& path);

// The image scaled down by a whole factor, each output pixel the mean of factor x factor pixels
// (how a HiDPI page looks at normal density).
std::shared_ptr<Image> downscale(const Image& image, int factor);

} // namespace zentu::bench
