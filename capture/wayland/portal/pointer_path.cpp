#include "capture/wayland/portal/pointer_path.h"

namespace zentu::portal {

namespace {

// One axis of the path: the absolute coordinate and the relative rest.
struct AxisPath {
    double absolute = 0;
    double rest = 0;
};

AxisPath axisPathTo(double layout, std::optional<double> advertised, std::optional<double> pixels,
                    StreamPointSpace space) {
    const bool scaled = space == StreamPointSpace::streamPixels && advertised && pixels &&
                        *advertised > 0 && *pixels > 0;
    const double perLayoutPixel = scaled ? *pixels / *advertised : 1.0;
    const double wanted = layout * perLayoutPixel;
    // The portal accepts 0 <= point < advertised size; without a size it cannot bound the point.
    if (!advertised || *advertised <= 0 || wanted < *advertised) {
        return {wanted, 0};
    }
    const double farthest = *advertised - 1;
    return {farthest, layout - farthest / perLayoutPixel};
}

} // namespace

PointerPath pointerPathTo(double x, double y, const StreamExtent& extent, StreamPointSpace space) {
    const AxisPath across = axisPathTo(x, extent.advertisedWidth, extent.pixelWidth, space);
    const AxisPath down = axisPathTo(y, extent.advertisedHeight, extent.pixelHeight, space);
    return {across.absolute, down.absolute, across.rest, down.rest};
}

} // namespace zentu::portal
