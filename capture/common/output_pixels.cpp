#include "capture/common/output_pixels.h"

#include <algorithm>
#include <cmath>

namespace zentu {

namespace {

std::int64_t scaledEdge(std::int64_t edge, double scale) {
    return std::llround(static_cast<double>(edge) * scale);
}

} // namespace

Rect outputPixelsOf(const Rect& local, double scaleX, double scaleY) {
    const std::int64_t left = scaledEdge(local.x, scaleX);
    const std::int64_t top = scaledEdge(local.y, scaleY);
    const std::int64_t right = std::max(left + 1, scaledEdge(local.right(), scaleX));
    const std::int64_t bottom = std::max(top + 1, scaledEdge(local.bottom(), scaleY));
    return Rect{left, top, right - left, bottom - top};
}

double interfaceScaleOf(double pixelsPerLayoutPixel, int wholeScale) {
    return pixelsPerLayoutPixel == 1.0 && wholeScale > 1 ? wholeScale : pixelsPerLayoutPixel;
}

bool isWholeScale(double scale) {
    return scale >= 1 && std::floor(scale) == scale;
}

} // namespace zentu
