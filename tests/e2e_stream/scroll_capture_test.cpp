// Scroll capture end to end: a tall page in the test client, moved by real wheel clicks through
// the server's scroll command, measured by scrollframe; the frames stitched with the measured
// offsets must agree pixel for pixel wherever they overlap.

#include "server_session.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

#include <thread>

namespace zentu::e2e {
namespace {

// Tall enough that a band of the measured area (a fifth of it) is taller than one click.
constexpr int windowWidth = 800;
constexpr int windowHeight = 720;
constexpr int headerRows = 40;
constexpr int scrollbarColumns = 6;
constexpr int stepPixels = 120; // a browser's wheel click, more than half a band
// Short enough that the scrollbar's thumb moves far with each click, as the detection needs.
constexpr int pageHeight = 1040;

struct ScrollFrame {
    std::int16_t offset;
    std::int16_t headerHeight;
    std::int16_t scrollbarWidth;
    std::uint16_t flags;
    test::DecodedImage image;
};

std::int16_t bigEndian16(const std::string& bytes, std::size_t at) {
    return static_cast<std::int16_t>((static_cast<std::uint8_t>(bytes[at]) << 8) |
                                     static_cast<std::uint8_t>(bytes[at + 1]));
}

std::optional<ScrollFrame> parseScrollFrame(const std::string& payload) {
    if (payload.size() <= 8) {
        return std::nullopt;
    }
    auto image = test::decodePng(std::string_view(payload).substr(8));
    if (!image) {
        return std::nullopt;
    }
    return ScrollFrame{bigEndian16(payload, 0), bigEndian16(payload, 2), bigEndian16(payload, 4),
                       static_cast<std::uint16_t>(bigEndian16(payload, 6)), std::move(*image)};
}

TEST(ScrollCapture, OffsetsMatchTheWheelAndTheStitchedFramesAgree) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XvfbServer xvfb({"1024x768x24"});
    test::TestWindow page(xvfb.display(),
                          {"--geometry", "800x720+10+10", "--class", "Reader", "--page",
                           std::to_string(pageHeight), "--step", std::to_string(stepPixels),
                           "--header", std::to_string(headerRows), "--scrollbar",
                           std::to_string(scrollbarColumns)});
    const std::uint32_t id = displayIds(xvfb.display()).at(0);
    ServerSession server(xvfb.display());
    ASSERT_TRUE(test::isOkReply(
        server.command("streamstart " + std::to_string(id) + " 10 10 800 720 800 720")));

    std::vector<ScrollFrame> frames;
    const auto first = parseScrollFrame(server.command("scrollframe"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->offset, -1);
    EXPECT_EQ(first->flags, 0);
    frames.push_back(*first);

    for (int click = 1; click <= 3; ++click) {
        ASSERT_TRUE(test::isOkReply(server.command("scroll 400 400 -120")));
        const auto moved = page.readLine();
        ASSERT_TRUE(moved) << "the page did not scroll";
        EXPECT_EQ(*moved, "scrolled " + std::to_string(click * stepPixels));
        // Gives the stream time to grab the repainted page (it grabs at most every 1/60 s).
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto frame = parseScrollFrame(server.command("scrollframe"));
        ASSERT_TRUE(frame) << server.stderrSoFar();
        EXPECT_EQ(frame->offset, stepPixels);
        // Blank page rows right under the header can look frozen too, so the detected header may
        // be a little taller than the drawn one.
        EXPECT_GE(frame->headerHeight, headerRows);
        EXPECT_LE(frame->headerHeight, headerRows + 12);
        EXPECT_EQ(frame->scrollbarWidth, scrollbarColumns);
        EXPECT_EQ(frame->flags, 7);
        frames.push_back(*frame);
    }
    const std::string log = server.stderrSoFar();
    EXPECT_NE(log.find("zentu-capture: detected frozen header height: "), std::string::npos) << log;
    EXPECT_NE(log.find("zentu-capture: detected scrollbar width: 6px\n"), std::string::npos) << log;

    // Stitch the content below the header and left of the scrollbar; where frames overlap they
    // must show the same pixels, and every row of the stitched page comes from some frame.
    const int contentWidth = windowWidth - scrollbarColumns;
    const int viewRows = windowHeight - headerRows;
    int top = 0;
    std::vector<std::optional<test::Rgb>> stitched(static_cast<std::size_t>(contentWidth) *
                                                   (viewRows + 3 * stepPixels));
    int mismatches = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k > 0) {
            top += frames[k].offset;
        }
        for (int y = 0; y < viewRows; ++y) {
            for (int x = 0; x < contentWidth; ++x) {
                auto& cell = stitched[static_cast<std::size_t>(top + y) * contentWidth + x];
                const test::Rgb pixel = frames[k].image.at(x, headerRows + y);
                if (cell && *cell != pixel) {
                    ++mismatches;
                }
                cell = pixel;
            }
        }
    }
    EXPECT_EQ(top, 3 * stepPixels);
    EXPECT_EQ(mismatches, 0) << log;
}

} // namespace
} // namespace zentu::e2e
