// Arbitrary sizes and pixels through the scaler, as still shots and stream frames use it: no
// abort, no access past either image (both end at an inaccessible page), and every output pixel
// a mean of the source pixels near the part it stands for.

#include "capture/common/scaling.h"
#include "tests/fuzz/guarded_pixels.h"
#include "tests/support/scale_reference.h"

#include <cstddef>
#include <cstdint>

namespace {

using zentu::fuzz::GuardedPixels;

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Small sides keep a run fast and still reach every ratio libyuv treats apart (4:1 against 6:1,
// halving, odd and fractional steps, enlarging).
constexpr int maxSourceSide = 48;
constexpr int maxOutputSide = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const int sourceWidth = 1 + data[0] % maxSourceSide;
    const int sourceHeight = 1 + data[1] % maxSourceSide;
    const int width = 1 + data[2] % maxOutputSide;
    const int height = 1 + data[3] % maxOutputSide;
    const std::uint8_t* pixelBytes = data + 4;
    const std::size_t pixelByteCount = size - 4;

    const GuardedPixels source(sourceWidth, sourceHeight);
    for (int y = 0; y < sourceHeight; ++y) {
        std::uint8_t* row = source.pixels() + static_cast<std::size_t>(y) * source.strideBytes();
        for (int x = 0; x < sourceWidth * 4; ++x) {
            // Runs of equal bytes make flat areas, as screens have.
            row[x] = pixelBytes[static_cast<std::size_t>(y * 5 + x / 8) % pixelByteCount];
        }
    }
    const zentu::ImageView sourceView{source.pixels(), sourceWidth, sourceHeight,
                                      source.strideBytes()};
    const GuardedPixels target(width, height);
    check(
        zentu::scaleInto(sourceView, {target.pixels(), width, height, target.strideBytes()}).ok());

    for (int y = 0; y < height; ++y) {
        const zentu::test::SourceSpan rows = zentu::test::sourceSpan(y, height, sourceHeight);
        for (int x = 0; x < width; ++x) {
            const zentu::test::SourceSpan columns = zentu::test::sourceSpan(x, width, sourceWidth);
            const std::uint8_t* pixel =
                target.pixels() + static_cast<std::size_t>(y) * target.strideBytes() + x * 4;
            zentu::test::ChannelRange ranges[4];
            for (int sy = rows.first; sy <= rows.last; ++sy) {
                for (int sx = columns.first; sx <= columns.last; ++sx) {
                    for (int channel = 0; channel < 4; ++channel) {
                        ranges[channel].include(sourceView.row(sy)[sx * 4 + channel]);
                    }
                }
            }
            for (int channel = 0; channel < 4; ++channel) {
                check(ranges[channel].admits(pixel[channel]));
            }
        }
    }
    return 0;
}
