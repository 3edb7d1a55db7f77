#include "tests/support/row_comparison.h"

#include <algorithm>

namespace zentu::test {
namespace {

// Two instances of one application may draw a glyph's anti-aliased edge a few levels apart (xterm:
// one pixel 9 levels off in a row of an otherwise equal line); the capture's own tolerance.
constexpr int antiAliasingTolerance = 24;

} // namespace

RowComparison compareRows(const DecodedImage& stitched, const DecodedImage& reference,
                          int referenceX, int referenceY, int rows) {
    RowComparison comparison;
    const int width = std::min(stitched.width, reference.width - referenceX);
    for (int y = 0; y < rows; ++y) {
        ++comparison.comparedRows;
        bool equal = y < stitched.height && referenceY + y < reference.height;
        for (int x = 0; x < width && equal; ++x) {
            equal = near(stitched.at(x, y), reference.at(referenceX + x, referenceY + y),
                         antiAliasingTolerance);
        }
        comparison.equalRows += equal ? 1 : 0;
        if (!equal) {
            auto& runs = comparison.differingRuns;
            if (!runs.empty() && runs.back().second + 1 == y) {
                runs.back().second = y;
            } else {
                runs.emplace_back(y, y);
            }
        }
    }
    return comparison;
}

} // namespace zentu::test
