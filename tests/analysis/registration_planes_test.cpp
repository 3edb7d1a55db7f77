/*
 * Checks the two planes that makeRegistrationPlanes derives from a BGRX view: a grey value per
 * pixel, and a profile holding the mean grey of each whole block of 8 columns. The first test
 * recomputes both from known pixels, and the second checks that a smaller width gives the same
 * grey values as the full one.
 */
#include "analysis/registration_planes.h"
#include "tests/analysis/synthetic_frames.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace zentu::analysis {
namespace {

TEST(RegistrationPlanes, GreyIsLumaAndProfileIsTheMeanOfEachWholeBlock) {
    // 61 columns: 7 whole blocks of 8 and 5 columns left over; odd widths reach every tail.
    auto image = Image::allocate(61, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 61; ++x) {
            std::uint8_t* pixel = image->mutableRow(y) + 4 * x;
            // The casts wrap modulo 256, so x = 20, y = 0 gives 260 - 256 = 4.
            pixel[0] = static_cast<std::uint8_t>(x * 13 + y * 7);
            pixel[1] = static_cast<std::uint8_t>(x * 29 + y * 3);
            pixel[2] = static_cast<std::uint8_t>(255 - x * 5 - y);
            pixel[3] = static_cast<std::uint8_t>(x * 97); // padding, never read
        }
    }
    const RegistrationPlanes planes = makeRegistrationPlanes(image->view(), 61);
    ASSERT_EQ(planes.profileColumns, 7);
    ASSERT_EQ(planes.profileStride, 16u);
    for (int y = 0; y < 9; ++y) {
        const std::uint8_t* pixels = image->view().row(y);
        for (int x = 0; x < 61; ++x) {
            const std::uint8_t* pixel = pixels + 4 * x;
            // The weights add up to 256, so white stays 255, and the 128 rounds to nearest.
            const int luma = (29 * pixel[0] + 150 * pixel[1] + 77 * pixel[2] + 128) >> 8;
            EXPECT_LE(std::abs(planes.greyRow(y)[x] - luma), 1) << x << "," << y;
        }
        for (int block = 0; block < 7; ++block) {
            int sum = 0;
            for (int i = 0; i < 8; ++i) {
                sum += planes.greyRow(y)[block * 8 + i];
            }
            // The expected mean comes from the plane's own grey values, so an allowed grey error
            // of 1 does not add to this tolerance.
            EXPECT_LE(std::abs(planes.profileRow(y)[block] - (sum + 4) / 8), 1)
                << block << "," << y;
        }
        for (std::size_t pad = 7; pad < planes.profileStride; ++pad) {
            EXPECT_EQ(planes.profileRow(y)[pad], 0);
        }
    }
}

TEST(RegistrationPlanes, UsesOnlyTheLeftColumnsAskedFor) {
    auto wide = testing::textPage(120, 40, 3);
    const RegistrationPlanes full = makeRegistrationPlanes(wide->view(), 120);
    const RegistrationPlanes left = makeRegistrationPlanes(wide->view(), 100);
    ASSERT_EQ(left.width, 100);
    // 100 / 8 gives 12 whole blocks; the last 4 columns enter no block.
    ASSERT_EQ(left.profileColumns, 12);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            EXPECT_EQ(left.greyRow(y)[x], full.greyRow(y)[x]);
        }
    }
}

} // namespace
} // namespace zentu::analysis
