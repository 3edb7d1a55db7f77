// The rectangle type's predicates and region arithmetic.

#include "capture/common/rect.h"
#include "capture/content.h"

#include <gtest/gtest.h>
#include <vector>

namespace zentu {
namespace {

// Three checks together pin the result without fixing how many pieces there are or their order:
// the total area, no overlap with the cut, and no overlap between pieces.
TEST(Rect, SubtractLeavesDisjointPiecesOutsideTheCut) {
    const Rect from{0, 0, 100, 100};
    const std::vector<Rect> pieces = subtract(from, Rect{25, 25, 50, 50});
    std::int64_t covered = 0;
    for (const Rect& piece : pieces) {
        covered += piece.width * piece.height;
    }
    // 10000 - 2500 = 7500. Area alone would not do, as an overlap could make up for a gap.
    EXPECT_EQ(covered, 100 * 100 - 50 * 50);
    for (std::size_t a = 0; a < pieces.size(); ++a) {
        EXPECT_FALSE(intersect(pieces[a], Rect{25, 25, 50, 50}));
        for (std::size_t b = a + 1; b < pieces.size(); ++b) {
            EXPECT_FALSE(intersect(pieces[a], pieces[b]));
        }
    }
}

// A cut that misses returns the original as the single piece; one that covers everything returns
// an empty list, not an empty rectangle.
TEST(Rect, SubtractOfDisjointOrCoveringCut) {
    EXPECT_EQ(subtract(Rect{0, 0, 10, 10}, Rect{20, 20, 5, 5}),
              (std::vector<Rect>{{0, 0, 10, 10}}));
    EXPECT_TRUE(subtract(Rect{5, 5, 10, 10}, Rect{0, 0, 50, 50}).empty());
}

struct PointCase {
    double x, y;
    bool inside;
};

// The display spans x from -1280 up to but not including 0, and y from 100 up to but not including
// 820. Displays that share an edge therefore never both claim a point on it.
TEST(Rect, ContainsTheTopLeftEdgesButNotTheBottomRightOnes) {
    const Rect display{-1280, 100, 1280, 720};
    const PointCase cases[] = {
        {-1280, 100, true},    {-0.5, 819.5, true}, {0, 500, false},      {-640, 820, false},
        {-1280.5, 500, false}, {-640, 99.9, false}, {-640, 460.25, true},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(display.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(Rect{}.contains(0, 0)) << "an empty rectangle holds no point";
}

// The bottom edges are 720 and -100 + 1080 = 980, so the height is 980 + 100 = 1080. An empty
// rectangle is ignored even when it has a position, as {100, 100, 0, 5} does.
TEST(Rect, EnclosingHoldsBothAndIgnoresEmptyOnes) {
    EXPECT_EQ(enclosing(Rect{0, 0, 1280, 720}, Rect{1280, -100, 1920, 1080}),
              (Rect{0, -100, 3200, 1080}));
    EXPECT_EQ(enclosing(Rect{}, Rect{-5, 7, 10, 10}), (Rect{-5, 7, 10, 10}));
    EXPECT_EQ(enclosing(Rect{-5, 7, 10, 10}, Rect{100, 100, 0, 5}), (Rect{-5, 7, 10, 10}));
}

TEST(Rect, BoundsOfADisplayOrWindow) {
    const Display display{7, "DP-1", 0, -1920, 0, 1920, 1080, false};
    EXPECT_EQ(boundsOf(display), (Rect{-1920, 0, 1920, 1080}));
}

} // namespace
} // namespace zentu
