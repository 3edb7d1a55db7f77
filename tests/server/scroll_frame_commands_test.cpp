/*
 * Drives scrollframesetprev and scrollframe through dispatchCommand over a fake stream, checking
 * the reply bytes and the shared analysis state. pageFrame draws a page at a chosen scroll
 * position. A test delivers one such frame, makes it the reference, delivers another scrolled
 * further, and expects the reply's first eight bytes to give the distance, header height,
 * scrollbar width and flags. A stream has to be installed before frames can be delivered to it.
 */
#include "server/command_server.h"
#include "server/scroll_frame_commands.h"
#include "server_fixture.h"

#include <cstring>

namespace zentu::testing {
namespace {

constexpr int frameWidth = 320;
constexpr int frameHeight = 240;

// A frame of a tall page seen from `scrollY` down, with a frozen header of `headerRows` rows that
// does not move and a scrollbar strip of `scrollbarColumns` whose thumb follows the scroll.
ImageRef pageFrame(int scrollY, int headerRows, int scrollbarColumns) {
    auto image = Image::allocate(frameWidth, frameHeight);
    for (int y = 0; y < frameHeight; ++y) {
        std::uint8_t* row = image->mutableRow(y);
        for (int x = 0; x < frameWidth; ++x) {
            std::uint8_t value;
            if (y < headerRows) {
                // Bands 16 pixels wide alternate between 40 and 70 and do not depend on scrollY,
                // so these rows are identical in every frame and can be told from the moving page.
                value = static_cast<std::uint8_t>(40 + (x / 16) % 2 * 30);
            } else if (x >= frameWidth - scrollbarColumns) {
                // The thumb is 40 rows tall and moves one row for every two scrolled: at scrollY
                // 42 it covers rows 41 to 80.
                const bool thumb = y >= 20 + scrollY / 2 && y < 60 + scrollY / 2;
                value = thumb ? 10 : 240;
            } else if (x >= frameWidth - scrollbarColumns - 30) {
                value = 200; // the page's blank right margin
            } else {
                // Hashing the page row, not the screen row, is what makes the content move: page
                // row 100 is at screen row 100 for scrollY 0 and at row 58 for scrollY 42.
                // Unsigned arithmetic lets the products wrap. Each value covers a block 3 pixels
                // wide and 2 page rows tall.
                const std::uint32_t pageY = static_cast<std::uint32_t>(y + scrollY);
                std::uint32_t h =
                    (static_cast<std::uint32_t>(x / 3) * 73856093u) ^ (pageY / 2 * 19349663u);
                // The shifts fold high bits into the low byte, the only part kept as the grey
                // value.
                h ^= h >> 13;
                h *= 0x5bd1e995u;
                h ^= h >> 15;
                value = static_cast<std::uint8_t>(h);
            }
            std::memset(row + 4 * x, value, 3);
            row[4 * x + 3] = 0;
        }
    }
    return image;
}

// The payload must hold at least eight bytes, so the empty payload of an error reply cannot be
// passed here.
Bytes recordOf(const Bytes& payload) {
    return Bytes(payload.begin(), payload.begin() + 8);
}

class ScrollFrameTest : public ServerFixture {
  protected:
    void startStreamWithoutFrames() {
        // With no automatic frames, the only ones the store sees are those a test delivers. The
        // requested size equals frameWidth by frameHeight.
        platform.streamScript.framesOnStart = 0;
        dispatchCommand(context, {"streamstart", "1", "0", "0", "320", "240", "320", "240"});
        ASSERT_TRUE(waitForInstalledStream());
        stream = platform.streams().back();
    }
    std::shared_ptr<fake::FakeStream> stream;
};

TEST(ScrollFrameRecord, IsBigEndianWithItsFlags) {
    // Each field takes two bytes, high byte first: 42 becomes 0, 0x2A. An offset of -1 goes out as
    // 0xFF, 0xFF.
    EXPECT_EQ((ScrollFrameRecord{42, 0, 12, 5}.bytes()),
              (std::array<std::uint8_t, 8>{0, 0x2A, 0, 0, 0, 0x0C, 0, 5}));
    EXPECT_EQ((ScrollFrameRecord{-1, 60, 0, 2}.bytes()),
              (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0, 0x3C, 0, 0, 0, 2}));
}

TEST_F(ScrollFrameTest, SetPrevNeedsAFrame) {
    const ImageRef earlier = fake::solidImage(2, 2, 0);
    analysis.previousFrameImage = earlier;
    dispatchCommand(context, {"scrollframesetprev"});
    EXPECT_EQ(analysis.previousFrameImage, earlier);
    startStreamWithoutFrames();
    // Starting a stream clears the reference, so it is planted again to show that the second
    // refusal leaves it alone.
    analysis.previousFrameImage = earlier;
    dispatchCommand(context, {"scrollframesetprev"});
    EXPECT_EQ(analysis.previousFrameImage, earlier);
    // The two escaped bytes are the UTF-8 multiplication sign. The literal is split after them
    // because the digits of 240 would otherwise be read as part of the hex escape.
    EXPECT_EQ(log.text(), "zentu-capture: scrollframesetprev: no frame available\n"
                          "zentu-capture: excluding 0 zentu app(s) from stream\n"
                          "zentu-capture: stream started (320\xC3\x97"
                          "240)\n"
                          "zentu-capture: scrollframesetprev: no frame available\n");
    const auto frames = replyFrames();
    // The middle reply belongs to streamstart; the ones around it are the two refusals.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], Bytes{});
    EXPECT_EQ(frames[2], Bytes{});

    stream->deliver(pageFrame(0, 0, 0));
    dispatchCommand(context, {"scrollframesetprev"});
    EXPECT_EQ(replyFrames().back(), okPayload);
    EXPECT_EQ(analysis.previousFrameImage, slots.activeFrameStore()->latestImage());
}

TEST_F(ScrollFrameTest, WithoutAReferenceTheRecordSaysNothingWasMeasured) {
    startStreamWithoutFrames();
    stream->deliver(pageFrame(0, 0, 0));
    dispatchCommand(context, {"scrollframe"});
    const Bytes payload = replyFrames().back();
    // The offset is -1 and the other fields are zero, for want of a frame to compare with.
    // Detection stays pending, so a later scrollframe that has a reference can still run it.
    EXPECT_EQ(recordOf(payload), (Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(payload[8], 0x89); // the PNG follows
    EXPECT_EQ(analysis.previousFrameImage, slots.activeFrameStore()->latestImage());
    EXPECT_FALSE(analysis.headerDetectionDone);
}

TEST_F(ScrollFrameTest, MeasuresTheOffsetDetectsOnceAndMakesTheFrameTheReference) {
    startStreamWithoutFrames();
    stream->deliver(pageFrame(0, 30, 12));
    dispatchCommand(context, {"scrollframesetprev"});
    stream->deliver(pageFrame(42, 30, 12));
    dispatchCommand(context, {"scrollframe", "jpeg"});
    Bytes payload = replyFrames().back();
    // The offset is the difference between the two scroll positions, 42 - 0; 30 and 12 are the
    // header and scrollbar sizes the frames were drawn with.
    EXPECT_EQ(recordOf(payload), (Bytes{0, 42, 0, 30, 0, 12, 0, 7}));
    EXPECT_EQ(payload[8], 0xFF); // JPEG
    EXPECT_EQ(payload[9], 0xD8);
    EXPECT_TRUE(analysis.headerDetectionDone);
    EXPECT_EQ(analysis.cachedHeaderHeight, 30);
    EXPECT_EQ(analysis.cachedScrollbarWidth, 12);
    EXPECT_EQ(analysis.previousFrameImage, slots.activeFrameStore()->latestImage());

    // A new reference does not run detection again; the cached values are reported.
    stream->deliver(pageFrame(50, 30, 12));
    // The scrollframe above left the frame at 42 as the reference. Replacing it with the one at 50
    // makes the next offset 70 - 50 = 20 instead of 28.
    dispatchCommand(context, {"scrollframesetprev"});
    stream->deliver(pageFrame(70, 30, 12));
    dispatchCommand(context, {"scrollframe"});
    payload = replyFrames().back();
    EXPECT_EQ(recordOf(payload), (Bytes{0, 20, 0, 30, 0, 12, 0, 7}));
    const std::string text = log.text();
    const std::string headerLine = "detected frozen header height: 30px";
    // The first and last match coincide only if the line was not logged a second time.
    EXPECT_EQ(text.find(headerLine), text.rfind(headerLine));

    // No new frame: the reference is measured against itself.
    dispatchCommand(context, {"scrollframe"});
    EXPECT_EQ(recordOf(replyFrames().back()), (Bytes{0, 0, 0, 30, 0, 12, 0, 7}));
}

TEST_F(ScrollFrameTest, AFailedMeasurementStillAnswersAndMovesTheReference) {
    startStreamWithoutFrames();
    // Flat frames: the header detector sees every examined row frozen, nothing can be measured.
    stream->deliver(fake::solidImage(frameWidth, frameHeight, 0x808080));
    dispatchCommand(context, {"scrollframesetprev"});
    stream->deliver(fake::solidImage(frameWidth, frameHeight, 0x808080));
    dispatchCommand(context, {"scrollframe"});
    const Bytes payload = replyFrames().back();
    // The offset is -1, yet a record and an image are still sent. With every examined row taken as
    // frozen, the header comes out as 80, a third of the 240 rows.
    EXPECT_EQ(recordOf(payload), (Bytes{0xFF, 0xFF, 0, 80, 0, 0, 0, 2}));
    EXPECT_EQ(analysis.previousFrameImage, slots.activeFrameStore()->latestImage());
}

TEST_F(ScrollFrameTest, TimesOutWithoutAStreamAndChangesNothing) {
    const ImageRef earlier = fake::solidImage(2, 2, 0);
    analysis.previousFrameImage = earlier;
    dispatchCommand(context, {"scrollframe"});
    EXPECT_EQ(replyFrames(), (std::vector<Bytes>{Bytes{}}));
    EXPECT_EQ(log.text(), "zentu-capture: scrollframe: timeout (stream=false)\n");
    // A timeout must not disturb the state, or the next successful scrollframe would be measured
    // against the wrong frame.
    EXPECT_EQ(analysis.previousFrameImage, earlier);
    EXPECT_FALSE(analysis.headerDetectionDone);
}

} // namespace
} // namespace zentu::testing
