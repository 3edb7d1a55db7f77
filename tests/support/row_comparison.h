#pragma once

#include "tests/support/decoded_image.h"

#include <utility>
#include <vector>

namespace zentu::test {

// How a stitched capture compares with a reference rendering over its rows [0, rows): how many
// rows are equal (every pixel within the anti-aliasing tolerance) out of how many.
struct RowComparison {
    int equalRows = 0;
    int comparedRows = 0;
    // Where runs of differing rows start and end (first, last), for the report.
    std::vector<std::pair<int, int>> differingRuns;
    double fraction() const { return comparedRows ? double(equalRows) / comparedRows : 0.0; }
};
RowComparison compareRows(const DecodedImage& stitched, const DecodedImage& reference,
                          int referenceX, int referenceY, int rows);

} // namespace zentu::test
