// A PNG written row by row into a spool: however the rows are handed over, libspng decodes the
// same pixels as the whole image held, the height written last, the text chunk after the data.

#include "capture/encode/png_row_stream.h"
#include "tests/encode/decoded_images.h"
#include "tests/encode/test_images.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zentu {
namespace {

using test::Pattern;
using test::TestImage;

struct RowStreamCase {
    const char* name;
    int width;
    int height;
    Pattern pattern;
    png::FilterChoice filter;
    // Rows per appendRows call, taken in turn until the image is used up.
    std::vector<int> pieces;
};

void PrintTo(const RowStreamCase& c, std::ostream* out) {
    *out << c.name;
}

// Hands the view's rows over in the case's pieces and gives the finished file.
std::vector<std::uint8_t> streamed(const ImageView& view, const RowStreamCase& c) {
    png::EncodeSettings settings;
    settings.filterChoice = c.filter;
    Result<png::PngRowStream> stream = png::PngRowStream::open(view.width, settings);
    EXPECT_TRUE(stream.ok());
    for (int y = 0, piece = 0; y < view.height; ++piece) {
        const int count = std::min(c.pieces[piece % c.pieces.size()], view.height - y);
        EXPECT_TRUE(stream->appendRows(view, y, count).ok());
        y += count;
    }
    EXPECT_EQ(stream->rows(), view.height);
    Result<SpoolFile> file =
        stream->finish("zentu-test", "{\"rows\":" + std::to_string(view.height) + "}");
    EXPECT_TRUE(file.ok());
    Result<std::vector<std::uint8_t>> bytes = file->readAll();
    EXPECT_TRUE(bytes.ok());
    return std::move(bytes).value();
}

class PngRowStreamRoundTrip : public testing::TestWithParam<RowStreamCase> {};

TEST_P(PngRowStreamRoundTrip, DecodesToTheWholeImagesPixelsWithItsText) {
    const RowStreamCase& c = GetParam();
    const TestImage image(c.width, c.height, c.pattern, 8);
    const std::vector<std::uint8_t> file = streamed(image.view(), c);
    const auto header = test::readPngHeader(file);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height) << "the height filled in at the end";
    const auto decoded = test::decodePng(file);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->rgb == test::toRgb(image.view()).rgb) << "pixels differ";
    EXPECT_EQ(test::pngTexts(file),
              (std::vector<std::pair<std::string, std::string>>{
                  {"zentu-test", "{\"rows\":" + std::to_string(c.height) + "}"}}));
}

// Pieces of one row (every row's upper neighbour comes from the row kept over), uneven pieces
// across the compressor's bands, all at once; the filters that look up are the ones a wrong
// upper row would break. Noise over many rows fills several IDAT chunks.
INSTANTIATE_TEST_SUITE_P(
    Pieces, PngRowStreamRoundTrip,
    testing::Values(
        RowStreamCase{
            "OneRowAtATimeUp", 61, 40, Pattern::gradient, png::FilterChoice::alwaysUp, {1}},
        RowStreamCase{"UnevenPiecesPaeth",
                      257,
                      131,
                      Pattern::stripes,
                      png::FilterChoice::alwaysPaeth,
                      {7, 1, 30, 3}},
        RowStreamCase{"UnevenPiecesSmallestSum",
                      300,
                      90,
                      Pattern::noise,
                      png::FilterChoice::smallestSumAll,
                      {13, 2}},
        RowStreamCase{
            "AllAtOnceSub", 999, 333, Pattern::stripes, png::FilterChoice::alwaysSub, {333}},
        RowStreamCase{"OnePixel", 1, 1, Pattern::flat, png::FilterChoice::alwaysSub, {1}},
        RowStreamCase{
            "NoiseManyChunks", 640, 1200, Pattern::noise, png::FilterChoice::alwaysSub, {97, 250}}),
    [](const testing::TestParamInfo<RowStreamCase>& info) { return info.param.name; });

TEST(PngRowStream, WiderRowsGiveTheirLeftColumns) {
    const TestImage wide(90, 20, Pattern::noise);
    Result<png::PngRowStream> stream = png::PngRowStream::open(60);
    ASSERT_TRUE(stream.ok());
    ASSERT_TRUE(stream->appendRows(wide.view(), 0, 20).ok());
    Result<SpoolFile> file = stream->finish("", "");
    ASSERT_TRUE(file.ok());
    const auto bytes = file->readAll();
    ASSERT_TRUE(bytes.ok());
    const auto decoded = test::decodePng(*bytes);
    ASSERT_TRUE(decoded.has_value());
    const auto left = wide.view().crop(0, 0, 60, 20);
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(decoded->rgb == test::toRgb(*left).rgb);
    EXPECT_TRUE(test::pngTexts(*bytes).empty());
}

TEST(PngRowStream, RefusesWhatIsNoImage) {
    EXPECT_FALSE(png::PngRowStream::open(0).ok()) << "no width";
    Result<png::PngRowStream> stream = png::PngRowStream::open(40);
    ASSERT_TRUE(stream.ok());
    const TestImage narrow(30, 5, Pattern::flat);
    EXPECT_FALSE(stream->appendRows(narrow.view(), 0, 5).ok()) << "rows narrower than the image";
    const TestImage fits(40, 5, Pattern::flat);
    EXPECT_FALSE(stream->appendRows(fits.view(), 3, 5).ok()) << "rows beyond the view";
    EXPECT_FALSE(stream->finish("", "").ok()) << "no rows";
}

TEST(SpoolFile, CopiesOutWhatWasAppendedAndPatched) {
    Result<SpoolFile> spool = SpoolFile::create();
    ASSERT_TRUE(spool.ok());
    std::vector<std::uint8_t> bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11));
    }
    ASSERT_TRUE(spool->append(bytes.data(), bytes.size()).ok());
    const std::uint8_t patch[] = {1, 2, 3};
    ASSERT_TRUE(spool->overwrite(5, patch, sizeof patch).ok());
    std::copy(std::begin(patch), std::end(patch), bytes.begin() + 5);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    FileDescriptor readEnd(pipeEnds[0]);
    FileDescriptor writeEnd(pipeEnds[1]);
    // Copied through a pipe by a thread while this one reads: more than a pipe holds.
    std::thread writer([&] {
        EXPECT_TRUE(spool->copyTo(writeEnd.get()).ok());
        writeEnd.reset();
    });
    std::vector<std::uint8_t> read;
    std::uint8_t piece[65536];
    for (ssize_t got; (got = ::read(readEnd.get(), piece, sizeof piece)) > 0;) {
        read.insert(read.end(), piece, piece + got);
    }
    writer.join();
    EXPECT_TRUE(read == bytes);
    const auto back = spool->readAll();
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(*back == bytes);
}

} // namespace
} // namespace zentu
