#pragma once

#include "capture/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentu::test {

// What a synthetic test image shows.
enum class Pattern {
    flat,     // one colour
    gradient, // smooth ramps in each channel
    noise,    // random bytes: incompressible
    stripes,  // hard one-pixel edges, like text
};

// A BGRX image in memory of its own, with padding at the end of each row whose bytes (and every
// pixel's fourth byte) are junk an encoder must ignore.
class TestImage {
  public:
    TestImage(int width, int height, Pattern pattern, int paddingBytes = 0);

    ImageView view() const;

  private:
    int width_;
    int height_;
    std::size_t strideBytes_;
    std::vector<std::uint8_t> bytes_;
};

} // namespace zentu::test
