#include "capture/encode/png_band_encoder.h"
#include "tests/encode/decoded_images.h"
#include "tests/encode/test_images.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu {
namespace {

using test::Pattern;
using test::TestImage;

// Hands the view to a band encoder in bands of `bandRows` rows, each band from memory that is
// overwritten with junk as soon as the encoder has taken it, as a grab's shared segment is.
Result<std::vector<std::uint8_t>> encodeInBands(const ImageView& view, int bandRows,
                                                const png::EncodeSettings& settings) {
    auto encoder = png::BandEncoder::create(view.width, view.height, settings);
    if (!encoder) {
        return encoder.error();
    }
    std::vector<std::uint8_t> segment(view.strideBytes * static_cast<std::size_t>(bandRows));
    for (int top = 0; top < view.height; top += bandRows) {
        const int rows = std::min(bandRows, view.height - top);
        for (int y = 0; y < rows; ++y) {
            std::copy_n(view.row(top + y), view.strideBytes,
                        segment.data() + static_cast<std::size_t>(y) * view.strideBytes);
        }
        const ImageView band{segment.data(), view.width, rows, view.strideBytes};
        if (Status added = (*encoder)->addRows(band); !added) {
            return added.error();
        }
        std::fill(segment.begin(), segment.end(), std::uint8_t{0xA5});
    }
    return (*encoder)->finish();
}

void expectDecodesTo(const Result<std::vector<std::uint8_t>>& file, const ImageView& view) {
    ASSERT_TRUE(file.ok()) << file.error().localizedDescription();
    const auto decoded = test::decodePng(*file);
    ASSERT_TRUE(decoded.has_value()) << "libspng rejects the file (stream or checksum broken)";
    EXPECT_TRUE(decoded->rgb == test::toRgb(view).rgb) << "pixels differ after the round trip";
}

struct StripCase {
    const char* name;
    Pattern pattern;
    int width;
    int height;
    int bandRows;
    std::size_t stripBytes;
    int threads;
    png::FilterChoice filter;
};

// Strips joined by full flushes must make one stream with one checksum, whatever the number of
// strips, threads and bands, and where band and strip edges fall apart; the filters that read
// the row above must see the band before's last row, though its memory was reused.
TEST(PngBandEncoder, StripsAndBandsDecodeToTheSamePixels) {
    using png::FilterChoice;
    const StripCase cases[] = {
        {"one strip, inline", Pattern::stripes, 300, 200, 200, std::size_t{1} << 20, 0,
         FilterChoice::alwaysSub},
        {"many strips, one thread", Pattern::stripes, 300, 200, 37, 4096, 1,
         FilterChoice::alwaysSub},
        {"many strips, two threads", Pattern::gradient, 300, 200, 37, 4096, 2,
         FilterChoice::alwaysSub},
        {"many strips, four threads", Pattern::stripes, 641, 333, 50, 20000, 4,
         FilterChoice::alwaysSub},
        {"more threads than strips", Pattern::flat, 64, 64, 64, 64 * 3 * 20, 8,
         FilterChoice::alwaysSub},
        {"one row per strip", Pattern::stripes, 97, 41, 5, 1, 3, FilterChoice::alwaysSub},
        {"incompressible strips", Pattern::noise, 512, 300, 64, 65536, 4, FilterChoice::alwaysSub},
        {"Up across band edges", Pattern::gradient, 300, 200, 7, 8192, 2, FilterChoice::alwaysUp},
        {"Paeth across band edges", Pattern::stripes, 300, 200, 1, 8192, 3,
         FilterChoice::alwaysPaeth},
        {"chosen filters across band edges", Pattern::noise, 200, 90, 13, 8192, 2,
         FilterChoice::smallestSumAll},
    };
    for (const StripCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TestImage image(c.width, c.height, c.pattern, 12);
        png::EncodeSettings settings;
        settings.filterChoice = c.filter;
        settings.stripBytes = c.stripBytes;
        settings.threads = c.threads;
        expectDecodesTo(encodeInBands(image.view(), c.bandRows, settings), image.view());
    }
}

// The file does not depend on how many threads made it, nor on how the rows came in.
TEST(PngBandEncoder, SameBytesWhateverTheThreadsAndBands) {
    const TestImage image(700, 400, Pattern::stripes, 4);
    png::EncodeSettings settings;
    settings.stripBytes = 50000;
    settings.threads = 1;
    const auto reference = encodeInBands(image.view(), 400, settings);
    ASSERT_TRUE(reference.ok());
    for (const int threads : {2, 3, 4}) {
        for (const int bandRows : {1, 77, 400}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, bands of " +
                         std::to_string(bandRows));
            settings.threads = threads;
            const auto file = encodeInBands(image.view(), bandRows, settings);
            ASSERT_TRUE(file.ok());
            EXPECT_TRUE(*file == *reference);
        }
    }
}

// Rows that do not fit the image are refused, and an image that ends early gives no file.
TEST(PngBandEncoder, RefusesRowsThatDoNotFitTheImage) {
    const TestImage image(120, 80, Pattern::gradient);
    const TestImage narrower(119, 80, Pattern::gradient);
    png::EncodeSettings settings;
    settings.stripBytes = 2000;
    settings.threads = 2;
    {
        auto encoder = png::BandEncoder::create(120, 80, settings);
        ASSERT_TRUE(encoder.ok());
        EXPECT_FALSE((*encoder)->addRows(narrower.view()));
        EXPECT_TRUE((*encoder)->addRows(*image.view().crop(0, 0, 120, 50)));
        EXPECT_FALSE((*encoder)->addRows(*image.view().crop(0, 0, 120, 31))) << "81 rows";
        const auto file = (*encoder)->finish();
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error().description, "the image ended after 50 of 80 rows");
    }
    EXPECT_FALSE(png::BandEncoder::create(0, 80, settings).ok());
    EXPECT_FALSE(png::BandEncoder::create(120, -1, settings).ok());
}

} // namespace
} // namespace zentu
