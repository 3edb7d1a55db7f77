/*
 * Decides whether a raw picture from KWin can be read, and turns its rows into this program's byte
 * order. checkRawFrame must accept the layout first: the channel order it returns is what
 * convertRow needs, and convertRow checks no sizes itself.
 */
#include "capture/wayland/kwin/raw_frame.h"

#include <cstring>
#include <string>

namespace zentu::kwin {

namespace {

// QImage::Format numbers (stable across Qt 5 and 6).
constexpr std::uint32_t qtRgb32 = 4;
constexpr std::uint32_t qtArgb32 = 5;
constexpr std::uint32_t qtArgb32Premultiplied = 6;
constexpr std::uint32_t qtRgbx8888 = 16;
constexpr std::uint32_t qtRgba8888 = 17;
constexpr std::uint32_t qtRgba8888Premultiplied = 18;

Error rawFrameError(std::string text) {
    return Error{"KWin", -1, std::move(text)};
}

} // namespace

Result<ChannelOrder> checkRawFrame(const RawFrameLayout& layout) {
    ChannelOrder order = ChannelOrder::bgra;
    switch (layout.qtFormat) {
    case qtRgb32:
    case qtArgb32:
    case qtArgb32Premultiplied:
        break;
    case qtRgbx8888:
    case qtRgba8888:
    case qtRgba8888Premultiplied:
        order = ChannelOrder::rgba;
        break;
    default:
        return rawFrameError("KWin sent a screenshot in Qt image format " +
                             std::to_string(layout.qtFormat) + ", which this program cannot read");
    }
    // The stride may exceed the pixels of a row but not fall short, or a row's conversion would
    // read past its end: 1920 pixels need at least 7680 bytes. The sum is done in 64 bits.
    if (!isAllowedImageSize(layout.width, layout.height) ||
        layout.strideBytes < layout.width * static_cast<std::int64_t>(bytesPerPixel)) {
        return rawFrameError("KWin sent a screenshot of an unusable size " +
                             sizeText(layout.width, layout.height) + " (stride " +
                             std::to_string(layout.strideBytes) + ")");
    }
    return order;
}

// Touches just the row's pixels, so padding after them is not copied. The two rows must not
// overlap.
void convertRow(ChannelOrder order, const std::uint8_t* from, std::uint8_t* to, int width) {
    if (order == ChannelOrder::bgra) {
        std::memcpy(to, from, static_cast<std::size_t>(width) * bytesPerPixel);
        return;
    }
    for (int x = 0; x < width; ++x, from += bytesPerPixel, to += bytesPerPixel) {
        // R, G, B, A of 10, 20, 30, 255 becomes 30, 20, 10, 255.
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = from[3];
    }
}

} // namespace zentu::kwin
