/*
 * Checks how a raw buffer from a stream becomes an image of its own: which pixels are copied, in
 * which byte order, and when the buffer is refused. Frames are 8 by 6 pixels, and the copied ones
 * carry their own coordinates in their bytes, so a wrong stride, crop offset or channel order
 * shows up as a wrong number. One table holds the layouts that must be copied and another those
 * that must be refused, each with its exact error text. The last test pins the smallest size that
 * is still accepted.
 */
#include "capture/wayland/pipewire/received_buffer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::pipewire {
namespace {

// A frame whose pixel (x, y) has bytes (x, y, 100 + x, 200) in memory, rows padded to the stride
// with 0xEE.
std::vector<std::uint8_t> patternFrame(int width, int height, int strideBytes) {
    // Filled with padding first and overwritten with pixels after, so a copy that walks rows by
    // width instead of stride meets 0xEE where a coordinate should be.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(strideBytes) * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes a pixel. With a stride of 48, pixel (2, 1) starts at byte 1 * 48 + 2 * 4
            // = 56 and holds 2, 1, 102, 200.
            std::uint8_t* pixel = bytes.data() + y * strideBytes + x * 4;
            pixel[0] = static_cast<std::uint8_t>(x);
            pixel[1] = static_cast<std::uint8_t>(y);
            pixel[2] = static_cast<std::uint8_t>(100 + x);
            pixel[3] = 200;
        }
    }
    return bytes;
}

// One layout that must be copied. The frame size is fixed in the test, so a case varies only the
// format, the stride and the crop.
struct BufferCase {
    const char* name;
    StreamPixelFormat format;
    int strideBytes;
    std::optional<BufferRegion> crop;
    // Expected image size and which frame pixel lands at image (0, 0).
    int expectedWidth, expectedHeight, firstX, firstY;
};

void PrintTo(const BufferCase& c, std::ostream* out) {
    *out << c.name;
}

class CopiesBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(CopiesBuffer, IntoBgrxImage) {
    const BufferCase& c = GetParam();
    const int width = 8;
    const int height = 6;
    std::vector<std::uint8_t> bytes = patternFrame(width, height, c.strideBytes);
    // The buffer points into the vector above, which therefore has to stay alive until the copy is
    // made.
    ReceivedBuffer buffer{c.format, bytes.data(),  bytes.size(), width,
                          height,   c.strideBytes, c.crop,       false};
    Result<std::shared_ptr<Image>> image = copyReceivedBuffer(buffer);
    ASSERT_TRUE(image) << image.error().localizedDescription();
    ASSERT_EQ((*image)->width(), c.expectedWidth);
    ASSERT_EQ((*image)->height(), c.expectedHeight);
    // The image is blue first in memory, so formats that start with red need bytes 0 and 2
    // exchanged.
    const bool swapped = c.format == StreamPixelFormat::rgbx || c.format == StreamPixelFormat::rgba;
    for (int y = 0; y < c.expectedHeight; ++y) {
        for (int x = 0; x < c.expectedWidth; ++x) {
            const std::uint8_t* pixel = (*image)->view().row(y) + x * 4;
            // With the crop {2, 1, 4, 3}, image pixel (0, 0) is frame pixel (2, 1): blue 2, green
            // 1 and red 102 for BGRx.
            const int frameX = c.firstX + x;
            const int frameY = c.firstY + y;
            // In memory the frame holds (x, y, 100 + x): B, G, R for BGRx, R, G, B for RGBx.
            const int blue = swapped ? 100 + frameX : frameX;
            const int red = swapped ? frameX : 100 + frameX;
            // The fourth byte is not compared, as the x in BGRx carries no colour.
            ASSERT_EQ(pixel[0], blue) << "at " << x << "," << y;
            ASSERT_EQ(pixel[1], frameY) << "at " << x << "," << y;
            ASSERT_EQ(pixel[2], red) << "at " << x << "," << y;
        }
    }
}

// A crop that reaches past the frame is cut down to the overlap: {6, 4, 10, 10} on 8 by 6 leaves 8
// - 6 = 2 columns and 6 - 4 = 2 rows. Only a crop with no overlap is refused, in the table further
// down.
INSTANTIATE_TEST_SUITE_P(
    Table, CopiesBuffer,
    ::testing::Values(
        BufferCase{"bgrxTight", StreamPixelFormat::bgrx, 32, std::nullopt, 8, 6, 0, 0},
        BufferCase{"bgraPaddedRows", StreamPixelFormat::bgra, 48, std::nullopt, 8, 6, 0, 0},
        BufferCase{"rgbxSwapsRedAndBlue", StreamPixelFormat::rgbx, 32, std::nullopt, 8, 6, 0, 0},
        BufferCase{"rgbaPaddedRows", StreamPixelFormat::rgba, 40, std::nullopt, 8, 6, 0, 0},
        BufferCase{"cropInside", StreamPixelFormat::bgrx, 48, BufferRegion{2, 1, 4, 3}, 4, 3, 2, 1},
        BufferCase{"cropSwapped", StreamPixelFormat::rgbx, 40, BufferRegion{3, 2, 5, 4}, 5, 4, 3,
                   2},
        BufferCase{"cropClippedToFrame", StreamPixelFormat::bgrx, 32, BufferRegion{6, 4, 10, 10}, 2,
                   2, 6, 4}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// One buffer that must be refused. The size is what the buffer claims to hold, not what is
// allocated.
struct RefusalCase {
    const char* name;
    int strideBytes;
    std::size_t sizeBytes;
    std::optional<BufferRegion> crop;
    bool corrupted;
    const char* expectedText;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusesBuffer : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusesBuffer, WithReason) {
    const RefusalCase& c = GetParam();
    // At least as large as any size claimed in the table, so a refusal comes from the described
    // layout alone and even a wrongly accepted copy would read allocated memory.
    std::vector<std::uint8_t> bytes(4096, 0);
    ReceivedBuffer buffer{StreamPixelFormat::bgrx, bytes.data(), c.sizeBytes, 8, 6,
                          c.strideBytes,           c.crop,       c.corrupted};
    Result<std::shared_ptr<Image>> image = copyReceivedBuffer(buffer);
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().localizedDescription(), c.expectedText);
}

// A row needs 8 * 4 = 32 bytes, so a stride of 28 is too short. With a stride of 48 the frame
// needs 48 * 5 + 32 = 272 bytes, and the padded case has 271. The crop at x = 8 starts just past
// the last column, 7, and the other one has no width; both leave nothing to copy.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusesBuffer,
    ::testing::Values(
        RefusalCase{"corruptedFlag", 32, 4096, std::nullopt, true,
                    "the stream delivered a corrupted buffer"},
        RefusalCase{"rowsShorterThanFrame", 28, 4096, std::nullopt, false,
                    "the stream delivered rows shorter than the frame is wide"},
        // 6 rows of 32 bytes need 192 bytes; the last row may end without its padding.
        RefusalCase{"bufferOneByteShort", 32, 191, std::nullopt, false,
                    "the stream delivered a buffer smaller than its frame"},
        RefusalCase{"paddedBufferShortOfLastRow", 48, 48 * 5 + 31, std::nullopt, false,
                    "the stream delivered a buffer smaller than its frame"},
        RefusalCase{"cropBeyondFrame", 32, 4096, BufferRegion{8, 0, 4, 4}, false,
                    "the stream's crop region lies outside its frame"},
        RefusalCase{"cropEmpty", 32, 4096, BufferRegion{1, 1, 0, 3}, false,
                    "the stream's crop region lies outside its frame"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The accepting side of the padded case above: 272 bytes are enough, although six full strides
// would be 288. Asking for stride times height would refuse such a buffer.
TEST(CopiesBuffer, LastRowWithoutPaddingIsEnough) {
    std::vector<std::uint8_t> bytes = patternFrame(8, 6, 48);
    // The producer's buffer ends right after the last row's pixels.
    ReceivedBuffer buffer{
        StreamPixelFormat::bgrx, bytes.data(), 48 * 5 + 32, 8, 6, 48, std::nullopt, false};
    EXPECT_TRUE(copyReceivedBuffer(buffer));
}

} // namespace
} // namespace zentu::pipewire
