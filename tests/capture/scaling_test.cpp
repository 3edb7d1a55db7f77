// The scaler on every whole-number ratio of three screen sizes and on a seeded sample of other
// sizes: each result has the asked size and every pixel is a mean of the source pixels it stands
// for. Some of these sizes (800x600 to 200x100) once aborted the process inside libyuv.

#include "capture/common/scaling.h"
#include "tests/support/scale_reference.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zentu {
namespace {

using test::ChannelRange;
using test::SourceSpan;
using test::sourceSpan;

constexpr int tileSide = 8;
constexpr int darkRed = 40;
constexpr int lightRed = 200;

// A source whose right answers are known without scaling it: blue rises with x and green with y,
// so a pixel's values say where in the source it was taken from; red is a checkerboard of 8-pixel
// tiles, so a pixel inside one tile must keep its tile's red; the fourth byte is 255.
class Pattern {
  public:
    Pattern(int width, int height) : width_(width), height_(height) {
        image_ = Image::allocate(width, height);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = image_->mutableRow(y);
            for (int x = 0; x < width; ++x) {
                std::uint8_t* pixel = row + static_cast<std::size_t>(x) * bytesPerPixel;
                pixel[0] = static_cast<std::uint8_t>(blue(x));
                pixel[1] = static_cast<std::uint8_t>(green(y));
                pixel[2] = static_cast<std::uint8_t>(red(x, y));
                pixel[3] = 255;
            }
        }
    }

    ImageView view() const { return image_->view(); }

    // Where in `scaled` the first pixel lies that no mean of its source pixels can give; empty
    // when there is none.
    std::string firstPixelOutOfReach(const ImageView& scaled) const {
        for (int y = 0; y < scaled.height; ++y) {
            const SourceSpan rows = sourceSpan(y, scaled.height, height_);
            for (int x = 0; x < scaled.width; ++x) {
                const SourceSpan columns = sourceSpan(x, scaled.width, width_);
                const std::uint8_t* pixel = scaled.row(y) + static_cast<std::size_t>(x) * 4;
                const ChannelRange ranges[4] = {range(blue(columns.first), blue(columns.last)),
                                                range(green(rows.first), green(rows.last)),
                                                redRange(columns, rows), range(255, 255)};
                for (int channel = 0; channel < 4; ++channel) {
                    if (!ranges[channel].admits(pixel[channel])) {
                        std::ostringstream where;
                        where << "pixel (" << x << ", " << y << ") channel " << channel << " is "
                              << int{pixel[channel]} << ", outside " << ranges[channel].low << ".."
                              << ranges[channel].high;
                        return where.str();
                    }
                }
            }
        }
        return "";
    }

  private:
    int blue(int x) const { return x * 255 / std::max(1, width_ - 1); }
    int green(int y) const { return y * 255 / std::max(1, height_ - 1); }
    static int red(int x, int y) { return (x / tileSide + y / tileSide) % 2 ? lightRed : darkRed; }

    static ChannelRange range(int low, int high) { return ChannelRange{low, high}; }
    static ChannelRange redRange(const SourceSpan& columns, const SourceSpan& rows) {
        const bool oneTile = columns.first / tileSide == columns.last / tileSide &&
                             rows.first / tileSide == rows.last / tileSide;
        if (oneTile) {
            const int value = red(columns.first, rows.first);
            return range(value, value);
        }
        return range(darkRed, lightRed);
    }

    int width_;
    int height_;
    std::shared_ptr<Image> image_;
};

std::vector<int> divisorsOf(int n) {
    std::vector<int> divisors;
    for (int d = 1; d <= n; ++d) {
        if (n % d == 0) {
            divisors.push_back(d);
        }
    }
    return divisors;
}

struct Screen {
    int width;
    int height;
};
void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.width << "x" << screen.height;
}

class ScalingTest : public testing::TestWithParam<Screen> {
  protected:
    // Scales the pattern to width x height and checks the size and every pixel.
    static void expectSoundScale(const Pattern& pattern, int width, int height) {
        SCOPED_TRACE("to " + sizeText(width, height));
        const Result<std::shared_ptr<Image>> scaled = scaleToSize(pattern.view(), width, height);
        ASSERT_TRUE(scaled.ok()) << scaled.error().localizedDescription();
        ASSERT_EQ((*scaled)->width(), width);
        ASSERT_EQ((*scaled)->height(), height);
        EXPECT_EQ(pattern.firstPixelOutOfReach((*scaled)->view()), "");
    }
};

// Every size the screen divides into whole: 432 of them for 800x600.
TEST_P(ScalingTest, EveryWholeNumberRatioOfTheScreen) {
    const Screen screen = GetParam();
    const Pattern pattern(screen.width, screen.height);
    for (const int widthDivisor : divisorsOf(screen.width)) {
        for (const int heightDivisor : divisorsOf(screen.height)) {
            expectSoundScale(pattern, screen.width / widthDivisor, screen.height / heightDivisor);
        }
    }
}

// Other sizes from a fixed seed, shrinking and enlarging up to twice the screen.
TEST_P(ScalingTest, SeededSampleOfOtherSizes) {
    const Screen screen = GetParam();
    const Pattern pattern(screen.width, screen.height);
    std::mt19937 random(20);
    std::uniform_int_distribution<int> width(1, 2 * screen.width);
    std::uniform_int_distribution<int> height(1, 2 * screen.height);
    for (int pair = 0; pair < 150; ++pair) {
        expectSoundScale(pattern, width(random), height(random));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScalingTest,
                         testing::Values(Screen{800, 600}, Screen{1280, 720}, Screen{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// A shrink by exactly 4 across averages all four columns of each output pixel, also where the
// height shrinks by 6, 10 or 14 (the sizes that aborted). The source has one bright column in
// every four: a box gives a quarter of its brightness everywhere, where two taps would give none
// or half.
TEST(QuarterWidthShrink, AveragesAllFourColumns) {
    struct SizeCase {
        int sourceWidth, sourceHeight, width, height;
    };
    // clang-format off
    const SizeCase cases[] = {
        {800, 600, 200, 150},
        {800, 600, 200, 100},
        {800, 600, 200, 60},
        {800, 600, 200, 4},
        {1280, 720, 320, 120},
        {1280, 700, 320, 50},
    };
    // clang-format on
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(sizeText(c.sourceWidth, c.sourceHeight) + " to " +
                     sizeText(c.width, c.height));
        std::shared_ptr<Image> source = Image::allocate(c.sourceWidth, c.sourceHeight);
        for (int y = 0; y < c.sourceHeight; ++y) {
            for (int x = 0; x < c.sourceWidth; ++x) {
                const std::uint8_t value = x % 4 == 3 ? 255 : 0;
                std::fill_n(source->mutableRow(y) + static_cast<std::size_t>(x) * 4, 4, value);
            }
        }
        const Result<std::shared_ptr<Image>> scaled =
            scaleToSize(source->view(), c.width, c.height);
        ASSERT_TRUE(scaled.ok()) << scaled.error().localizedDescription();
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t* pixel = (*scaled)->view().row(y) + x * 4;
                ASSERT_NEAR(pixel[0], 64, 2) << "pixel (" << x << ", " << y << ")";
                ASSERT_NEAR(pixel[2], 64, 2) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
}

// A scale into a rectangle of a larger frame writes that rectangle only, at the frame's stride.
TEST(ScaleInto, WritesOnlyTheTargetRectangle) {
    const Pattern pattern(800, 600);
    std::shared_ptr<Image> frame = Image::allocate(300, 200);
    for (int y = 0; y < 200; ++y) {
        std::fill_n(frame->mutableRow(y), 300 * 4, std::uint8_t{7});
    }
    const int left = 50;
    const int top = 40;
    const ScaleTarget target{frame->mutableRow(top) + left * 4, 200, 100, frame->strideBytes()};
    ASSERT_TRUE(scaleInto(pattern.view(), target).ok());
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool inside = x >= left && x < left + 200 && y >= top && y < top + 100;
            if (!inside) {
                ASSERT_EQ(frame->view().row(y)[x * 4], 7) << "pixel (" << x << ", " << y << ")";
            }
        }
    }
    const std::optional<ImageView> placed = frame->view().crop(left, top, 200, 100);
    ASSERT_TRUE(placed);
    EXPECT_EQ(pattern.firstPixelOutOfReach(*placed), "");
}

} // namespace
} // namespace zentu
