// The scroll tests measure offsets on this page, so no stretch of it may look like another.

#include "tests/xclient/page_model.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace zentu::testwin {
namespace {

// Each row of the page as the colours of its pixels, one character a pixel.
std::vector<std::string> renderRows(const PageModel& page) {
    // Only the far edges are checked below, since the layout places nothing at a negative
    // coordinate.
    std::vector<std::string> rows(static_cast<std::size_t>(page.height()),
                                  std::string(static_cast<std::size_t>(page.width()), '.'));
    for (const auto& rect : page.rectsInRows(0, page.height())) {
        for (int y = rect.y; y < rect.y + rect.height && y < page.height(); ++y) {
            for (int x = rect.x; x < rect.x + rect.width && x < page.width(); ++x) {
                // Letters run from 'A' to 'u', so none equals the '.' of the background. Two
                // colours may share a letter, which can make rows look more alike but never hides
                // a repeat.
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                    static_cast<char>('A' + rect.rgb % 53);
            }
        }
    }
    return rows;
}

TEST(PageModel, NoStretchOf32RowsRepeats) {
    const PageModel page(600, 6000);
    const auto rows = renderRows(page);
    // Equal rows have equal hashes, so a repeat can't be missed; a hash collision could only cause
    // a false failure.
    std::vector<std::size_t> rowHashes;
    for (const auto& row : rows) {
        rowHashes.push_back(std::hash<std::string>{}(row));
    }
    std::set<std::vector<std::size_t>> seen;
    // Slides a 32-row window down one row at a time: 5969 windows on 6000 rows. Even 33 blank rows
    // in a run would fail, as two neighbouring windows would match.
    for (std::size_t top = 0; top + 32 <= rowHashes.size(); ++top) {
        EXPECT_TRUE(seen.insert({rowHashes.begin() + static_cast<long>(top),
                                 rowHashes.begin() + static_cast<long>(top) + 32})
                        .second)
            << "rows " << top << " to " << top + 31 << " repeat an earlier stretch";
    }
}

TEST(PageModel, SameSeedSamePageOtherSeedOtherPage) {
    // The rendered rows are compared, so the check is on what can be seen and not on how the
    // rectangles are stored.
    EXPECT_EQ(renderRows(PageModel(300, 800)), renderRows(PageModel(300, 800)));
    EXPECT_NE(renderRows(PageModel(300, 800)), renderRows(PageModel(300, 800, 7)));
}

TEST(PageModel, RectsInRowsFindsEveryRectReachingTheRows) {
    const PageModel page(400, 3000);
    const auto all = page.rectsInRows(0, 3000);
    const auto some = page.rectsInRows(1000, 200);
    for (const auto& rect : all) {
        const bool reaches = rect.y < 1200 && rect.y + rect.height > 1000;
        // Compares addresses, as both spans view the same vector. Rectangles in `some` that don't
        // reach the rows are allowed; only a missing one fails.
        const bool found = std::any_of(some.begin(), some.end(),
                                       [&](const PageRect& other) { return &other == &rect; });
        EXPECT_TRUE(!reaches || found) << "rect at y " << rect.y << " missing";
    }
}

} // namespace
} // namespace zentu::testwin
