#pragma once

#include "tests/support/decoded_image.h"
#include "tests/support/real_app_windows.h"
#include "tests/support/x_connection.h"

#include <memory>
#include <string>
#include <vector>

namespace zentu::e2e {

// The bounds of the first window of the named application in the binary's window list.
std::optional<test::RootRect> windowOf(const std::string& display, const std::string& name);

// How a stitched capture compares with a reference rendering over its rows [0, rows): how many
// rows are equal (every pixel within the anti-aliasing tolerance) out of how many.
struct RowComparison {
    int equalRows = 0;
    int comparedRows = 0;
    // Where runs of differing rows start and end (first, last), for the report.
    std::vector<std::pair<int, int>> differingRuns;
    double fraction() const { return comparedRows ? double(equalRows) / comparedRows : 0.0; }
};
RowComparison compareRows(const test::DecodedImage& stitched, const test::DecodedImage& reference,
                          int referenceX, int referenceY, int rows);

} // namespace zentu::e2e
