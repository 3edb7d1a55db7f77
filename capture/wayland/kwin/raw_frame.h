#pragma once

// The raw pictures KWin's screenshot service writes into a pipe: rows of 32-bit pixels in one of
// Qt's image formats, named by number in the reply. Pure, so the formats are tested without KWin.

#include "capture/image.h"
#include "capture/result.h"

#include <cstddef>
#include <cstdint>

namespace zentu::kwin {

// How one raw picture is laid out, as the reply's metadata tells.
struct RawFrameLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t strideBytes = 0;
    // A QImage::Format number.
    std::uint32_t qtFormat = 0;
};

// How the bytes of a supported format map onto this program's BGRX.
enum class ChannelOrder {
    // Qt's 32-bit ARGB formats, stored little-endian: bytes B, G, R, A (or X) already.
    bgra,
    // Qt's RGBA8888 family: bytes R, G, B, A; red and blue change places.
    rgba,
};

// The channel order of a layout whose size, stride and format this program can take, or why
// not ("KWin sent a screenshot in Qt image format 13, which this program cannot read").
Result<ChannelOrder> checkRawFrame(const RawFrameLayout& layout);

// Copies one row of `width` pixels into BGRX.
void convertRow(ChannelOrder order, const std::uint8_t* from, std::uint8_t* to, int width);

} // namespace zentu::kwin
