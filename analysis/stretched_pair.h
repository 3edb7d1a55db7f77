#pragma once

#include "capture/image.h"

#include <cstdint>
#include <optional>

namespace zentu::analysis {

// Two frames seen at their common size W x H (the smaller width and the smaller height), each
// stretched over the whole of it. Nothing is drawn or copied: a sample at (x, y) reads the source
// pixel whose centre is nearest to where (x, y) lands after the stretch, so frames of equal size
// are read pixel for pixel and the detectors touch only the pixels they sample.
class StretchedPair {
  public:
    // None when the frames have no row or no column in common, or a frame has no pixel memory.
    static std::optional<StretchedPair> make(const ImageView& imageA, const ImageView& imageB);

    int width() const { return width_; }
    int height() const { return height_; }

    // Sum of the red, green and blue differences of the two frames at common coordinate (x, y).
    std::int64_t channelDifference(int x, int y) const;

  private:
    StretchedPair(const ImageView& imageA, const ImageView& imageB, int width, int height)
        : imageA_(imageA), imageB_(imageB), width_(width), height_(height) {}

    ImageView imageA_;
    ImageView imageB_;
    int width_;
    int height_;
};

} // namespace zentu::analysis
