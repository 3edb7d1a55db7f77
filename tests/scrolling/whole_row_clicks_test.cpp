#include "scrolling/whole_row_clicks.h"

#include <cmath>
#include <gtest/gtest.h>

namespace zentu {
namespace {

TEST(WholeRowClicks, GroupsClicksUntilTheResampledMoveIsWholeRows) {
    const struct {
        double scale;
        int clicks;
    } cases[] = {
        {1.0, 1},
        {2.0, 1},
        {3.0, 1},
        // 3/4, 5/8, 2/3, 7/8 of a buffer row per output row.
        {1.5, 4},
        {1.25, 8},
        {4.0 / 3.0, 3},
        {1.75, 8},
        // 2.5 resamples a buffer drawn at scale 3 by 5/6.
        {2.5, 6},
        // No group of at most 8 clicks moves whole rows: one click at a time.
        {1.3, 1},
        {1.1, 1},
        // Not a scale at all.
        {0.0, 1},
        {-2.0, 1},
        {std::nan(""), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wholeRowClicks(c.scale), c.clicks) << c.scale;
    }
}

// foot's 99 buffer rows a click: every group moves whole output rows, a single click does not.
TEST(WholeRowClicks, FootsLinesMoveWholeRowsInAGroup) {
    for (const double scale : {1.5, 1.25}) {
        const int group = wholeRowClicks(scale);
        const double rowsPerClick = 99 * scale / std::ceil(scale);
        EXPECT_NE(rowsPerClick, std::round(rowsPerClick)) << scale;
        EXPECT_EQ(rowsPerClick * group, std::round(rowsPerClick * group)) << scale;
    }
}

} // namespace
} // namespace zentu
