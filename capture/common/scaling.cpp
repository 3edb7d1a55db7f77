#include "capture/common/scaling.h"

#include <libyuv/scale_argb.h>
#include <string>

namespace zentu {
namespace {

// Source pixels per output pixel in 16.16 fixed point, as libyuv's ARGB scaler computes its
// steps for a box filter.
std::int64_t fixedStep(int sourceSize, int outputSize) {
    return (std::int64_t{sourceSize} << 16) / outputSize;
}

// libyuv keeps a box filter only while both sides shrink to less than half; then, when both
// steps are whole even numbers, it picks a routine by the horizontal step. A horizontal step of
// exactly 4 goes to its quarter-size routine, which asserts that the vertical step is a multiple
// of 4 too, and Debian builds libyuv with assertions on: 800x600 to 200x100 (steps 4 and 6)
// aborts the process. The other routines of that branch assert only what such steps already
// guarantee (a halving routine for a step of 2, even source sides for larger even steps).
bool reachesQuarterBoxAssertion(const ImageView& source, int width, int height) {
    const bool staysBox = 2 * width < source.width && 2 * height < source.height;
    const std::int64_t stepX = fixedStep(source.width, width);
    const std::int64_t stepY = fixedStep(source.height, height);
    const bool wholeStepY = (stepY & 0xffff) == 0;
    return staysBox && stepX == std::int64_t{4} << 16 && wholeStepY && (stepY >> 16) % 4 == 2;
}

Status scaleWithLibyuv(const ImageView& source, const ScaleTarget& target) {
    // libyuv's "ARGB" is the byte order B, G, R, A in memory: exactly BGRX.
    const int failed =
        libyuv::ARGBScale(source.pixels, static_cast<int>(source.strideBytes), source.width,
                          source.height, target.pixels, static_cast<int>(target.strideBytes),
                          target.width, target.height, libyuv::kFilterBox);
    if (failed != 0) {
        return Error::own("cannot scale a " + sizeText(source.width, source.height) + " image to " +
                          sizeText(target.width, target.height));
    }
    return Done{};
}

} // namespace

Status scaleInto(const ImageView& source, const ScaleTarget& target) {
    if (!reachesQuarterBoxAssertion(source, target.width, target.height)) {
        return scaleWithLibyuv(source, target);
    }
    // Two passes that avoid that routine and keep its 4x4 box: the rows first, to four per output
    // row (filtered between neighbouring rows, as libyuv does on a side it cannot box), then both
    // sides by exactly 4, which the quarter routine averages over whole 4x4 blocks.
    const int rowsBetween = 4 * target.height;
    std::shared_ptr<Image> between = Image::allocate(source.width, rowsBetween);
    if (!between) {
        return Error::own("cannot allocate a " + sizeText(source.width, rowsBetween) +
                          " image to scale through");
    }
    const ScaleTarget rows{between->mutablePixels(), source.width, rowsBetween,
                           between->strideBytes()};
    if (Status done = scaleWithLibyuv(source, rows); !done) {
        return done;
    }
    return scaleWithLibyuv(between->view(), target);
}

Result<std::shared_ptr<Image>> scaleToSize(const ImageView& source, int width, int height) {
    std::shared_ptr<Image> image = Image::allocateOnce(width, height);
    if (!image) {
        return Error::own("cannot allocate a " + sizeText(width, height) + " image");
    }
    if (Status done =
            scaleInto(source, {image->mutablePixels(), width, height, image->strideBytes()});
        !done) {
        return done.error();
    }
    return image;
}

} // namespace zentu
