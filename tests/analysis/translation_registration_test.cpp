#include "analysis/translation_registration.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>
#include <string>

namespace zentu::analysis {
namespace {

using testing::solidFrame;
using testing::textPage;
using testing::viewOf;

RegistrationPlanes planesOf(const Image& image) {
    return makeRegistrationPlanes(image.view(), image.width());
}

// Two frames of 400 rows cut from a text page `shift` rows apart: content moved up by `shift`.
struct ScrolledPair {
    RegistrationPlanes previous;
    RegistrationPlanes current;
};

ScrolledPair scrolled(const Image& page, int shift) {
    const int top = 300;
    return ScrolledPair{planesOf(*viewOf(page, top, 400)),
                        planesOf(*viewOf(page, top + shift, 400))};
}

struct BandCase {
    int shift;
    int bandTop;
};

class BandShift : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandShift, FindsTheBandWhereverItLiesInThePreviousFrame) {
    const auto [shift, bandTop] = GetParam();
    auto page = textPage(400, 1100, 11);
    const ScrolledPair pair = scrolled(*page, shift);
    const Result<double> translation =
        registerBandTranslation(pair.previous, pair.current, bandTop, 80);
    ASSERT_TRUE(translation) << translation.error().localizedDescription();
    EXPECT_EQ(*translation, shift);
}

// Bands of 80 rows: shifts beyond half a band, of a whole band and of several bands.
INSTANTIATE_TEST_SUITE_P(Table, BandShift,
                         ::testing::Values(BandCase{0, 160}, BandCase{1, 160}, BandCase{-2, 160},
                                           BandCase{41, 80}, BandCase{-41, 240}, BandCase{79, 0},
                                           BandCase{80, 160}, BandCase{-80, 160}, BandCase{120, 80},
                                           BandCase{-200, 240}, BandCase{-3, 0}, BandCase{3, 320}));

TEST(BandRegistration, HalfRowShiftOfAScaledStreamIsFoundBetweenRows) {
    // A stream scaled 2:1: the page moved by 61 rows is 30.5 rows in the frames, which are then no
    // longer copies of each other.
    auto page = textPage(800, 1400, 16);
    auto previous = testing::halved(*viewOf(*page, 0, 800));
    auto current = testing::halved(*viewOf(*page, 61, 800));
    for (const int bandTop : {0, 80, 160, 240}) {
        const Result<double> translation =
            registerBandTranslation(planesOf(*previous), planesOf(*current), bandTop, 80);
        ASSERT_TRUE(translation) << translation.error().localizedDescription();
        EXPECT_EQ(*translation, 30.5);
    }
}

TEST(BandRegistration, FlatBandFails) {
    auto flat = solidFrame(400, 400, 230);
    auto page = textPage(400, 400, 12);
    const Result<double> translation =
        registerBandTranslation(planesOf(*page), planesOf(*flat), 80, 80);
    ASSERT_FALSE(translation);
    EXPECT_EQ(
        translation.error().localizedDescription(),
        "band at rows 80-159 has too little texture to register (0 rows with vertical detail)");
}

TEST(BandRegistration, BandWithASingleFaintLineFails) {
    auto frame = solidFrame(400, 400, 255);
    testing::fillRow(*frame, 100, 200);
    const Result<double> translation =
        registerBandTranslation(planesOf(*frame), planesOf(*frame), 80, 80);
    ASSERT_FALSE(translation);
    EXPECT_NE(translation.error().localizedDescription().find("too little texture"),
              std::string::npos);
}

TEST(BandRegistration, RepeatingLinesAreAmbiguous) {
    // Ruled lines every 20 rows: a band fits every 20 rows equally well.
    auto frame = solidFrame(400, 400, 255);
    for (int y = 0; y < 400; ++y) {
        if (y % 20 < 3) {
            testing::fillRow(*frame, y, 40);
        }
    }
    const Result<double> translation =
        registerBandTranslation(planesOf(*frame), planesOf(*frame), 160, 80);
    ASSERT_FALSE(translation);
    EXPECT_NE(translation.error().localizedDescription().find("ambiguous"), std::string::npos);
}

TEST(BandRegistration, ContentMissingFromThePreviousFrameFails) {
    auto previous = textPage(400, 400, 13);
    auto current = textPage(400, 400, 14);
    const Result<double> translation =
        registerBandTranslation(planesOf(*previous), planesOf(*current), 160, 80);
    EXPECT_FALSE(translation);
}

TEST(BandRegistration, BandAtTheEdgeWhoseContentMostlyLeftFails) {
    // Content moved up by 70 rows: the bottom band shows 70 new rows and only 10 known ones. It
    // must not settle for the nearest place still inside the previous frame.
    auto page = textPage(400, 1100, 15);
    const ScrolledPair pair = scrolled(*page, 70);
    EXPECT_FALSE(registerBandTranslation(pair.previous, pair.current, 320, 80));
}

} // namespace
} // namespace zentu::analysis
