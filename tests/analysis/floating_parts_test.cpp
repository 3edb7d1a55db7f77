// Floating parts (a fixed button, a chat bubble) against differences that are the page's own
// fault (something that appeared or went in one frame): what the seam leaves out, what refuses
// it, and a capture under a fixed button that keeps the button out of the page.

#include "analysis/difference_shapes.h"
#include "analysis/scroll_capture_session.h"
#include "analysis/seam_search.h"
#include "analysis/stitched_row_sink.h"
#include "tests/analysis/scrolled_frames.h"
#include "tests/analysis/synthetic_frames.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

using testing::textPage;
using testing::viewOf;

constexpr int frameWidth = 360;
constexpr int frameHeight = 260;
const ContentArea wholeFrame{0, frameHeight, frameWidth};

// A block of one colour, as a button or a bubble is drawn.
struct Block {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

void paint(Image& image, const Block& block) {
    for (int y = block.y; y < block.y + block.height; ++y) {
        for (int x = block.x; x < block.x + block.width; ++x) {
            std::uint8_t* pixel = image.mutableRow(y) + std::ptrdiff_t{4} * x;
            pixel[0] = 0xE8, pixel[1] = 0x73, pixel[2] = 0x1A;
        }
    }
}

bool covers(const std::vector<ViewRect>& rects, const Block& block) {
    return std::any_of(rects.begin(), rects.end(), [&](const ViewRect& rect) {
        return rect.left <= block.x && rect.right >= block.x + block.width && rect.top <= block.y &&
               rect.bottom >= block.y + block.height;
    });
}

struct ShapeCase {
    const char* name;
    int shift;
    Block block;
    bool inEarlier;
    bool inLater;
    bool floating;
    bool objectShaped;
};

class DifferenceShapesOf : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(DifferenceShapesOf, SortsWhatDiffers) {
    const ShapeCase& c = GetParam();
    const auto page = textPage(frameWidth, 2000, 61);
    const auto earlier = viewOf(*page, 300, frameHeight);
    const auto later = viewOf(*page, 300 + c.shift, frameHeight);
    if (c.inEarlier) {
        paint(*earlier, c.block);
    }
    if (c.inLater) {
        paint(*later, c.block);
    }
    const DifferenceShapes shapes =
        shapeDifferences(earlier->view(), later->view(), wholeFrame, c.shift);
    EXPECT_EQ(covers(shapes.floating, c.block), c.floating);
    EXPECT_EQ(shapes.objectShaped, c.objectShaped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DifferenceShapesOf,
    ::testing::Values(
        // A button that stays put low in the view: only the earlier frame's rows compared with it.
        ShapeCase{"fixedLowInTheView", 60, {300, 210, 24, 24}, true, true, true, false},
        // High in the view: the later frame's rows compared with it.
        ShapeCase{"fixedHighInTheView", 60, {40, 20, 24, 24}, true, true, true, false},
        // Taller than the shift: both frames' rows in one difference.
        ShapeCase{"fixedTallerThanTheShift", 12, {100, 100, 24, 40}, true, true, true, false},
        // A shift of more than half the view: rows 80-180 are compared in neither frame.
        ShapeCase{
            "fixedWhereNeitherFrameIsCompared", 180, {40, 110, 30, 30}, true, true, true, false},
        // Something that appeared or went: the page's own fault however small.
        ShapeCase{"appearedInTheLaterFrame", 60, {200, 100, 12, 12}, false, true, false, true},
        ShapeCase{"wentFromTheEarlierFrame", 60, {200, 150, 12, 12}, true, false, false, true},
        // A text caret's thin line that blinked: no object.
        ShapeCase{"caretLine", 60, {200, 100, 2, 16}, false, true, false, false},
        // A panel over a third of the view does not leave enough of the content to tell.
        ShapeCase{"panelTooLargeToTell", 40, {0, 30, 130, 200}, true, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SeamWithFloatingParts, ASmallObjectThatAppearedRefusesTheSeam) {
    const auto page = textPage(frameWidth, 2000, 62);
    const auto earlier = viewOf(*page, 300, frameHeight);
    const auto later = viewOf(*page, 340, frameHeight);
    // 144 pixels of an overlap of 360 x 220: 99.8% equal, above the share a seam may differ by.
    paint(*later, {100, 100, 12, 12});
    const int candidates[] = {40};
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_GE(seam.fit.equalFraction, verifiedEqualFraction);
    EXPECT_FALSE(seam.verified);
}

TEST(SeamWithFloatingParts, AFixedButtonIsLeftOutOfAVerifiedSeam) {
    const auto page = textPage(frameWidth, 2000, 63);
    const auto earlier = viewOf(*page, 300, frameHeight);
    const auto later = viewOf(*page, 340, frameHeight);
    const Block button{300, 190, 40, 40};
    paint(*earlier, button);
    paint(*later, button);
    const int candidates[] = {40};
    const Seam seam = findSeam(earlier->view(), later->view(), wholeFrame, candidates);
    EXPECT_TRUE(seam.verified);
    EXPECT_EQ(seam.fit.shift, 40);
    EXPECT_DOUBLE_EQ(seam.fit.equalFraction, 1.0);
    EXPECT_TRUE(covers(seam.floating, button));
}

TEST(SeamWithFloatingParts, WhatChangedWithNoScrollIsLeftOutOnceSeenToChange) {
    const auto page = textPage(frameWidth, 2000, 65);
    const auto earlier = viewOf(*page, 300, frameHeight);
    const auto later = viewOf(*page, 340, frameHeight);
    const auto laterAgain = viewOf(*page, 340, frameHeight);
    // A spinner inside the content, at another angle in each look.
    const Block spinner{150, 120, 30, 30};
    paint(*later, spinner);
    paint(*laterAgain, {spinner.x + 6, spinner.y, spinner.width - 6, spinner.height});
    const int candidates[] = {40};
    EXPECT_FALSE(findSeam(earlier->view(), laterAgain->view(), wholeFrame, candidates).verified);
    const std::vector<ViewRect> changing =
        changedInPlace(later->view(), laterAgain->view(), wholeFrame);
    ASSERT_FALSE(changing.empty());
    const Seam seam =
        findSeam(earlier->view(), laterAgain->view(), wholeFrame, candidates, changing);
    EXPECT_TRUE(seam.verified);
    EXPECT_EQ(seam.fit.shift, 40);
    // Two looks at a page that moved in between changed everywhere: nothing to leave out.
    EXPECT_TRUE(changedInPlace(earlier->view(), later->view(), wholeFrame).empty());
}

TEST(SeamWithFloatingParts, ATickersTextFarFromWhereItWasSeenToChangeIsLeftOut) {
    const auto page = textPage(frameWidth, 2000, 66);
    const auto earlier = viewOf(*page, 300, frameHeight);
    const auto later = viewOf(*page, 340, frameHeight);
    const auto laterAgain = viewOf(*page, 340, frameHeight);
    // A ticker's text moving sideways along rows 120-132 of the later frames: far to the left in
    // the earlier frame, then at two nearby places in the two later looks.
    paint(*earlier, {20, 160, 40, 12});
    paint(*later, {200, 120, 40, 12});
    paint(*laterAgain, {230, 120, 40, 12});
    const std::vector<ViewRect> changing =
        changedInPlace(later->view(), laterAgain->view(), wholeFrame);
    ASSERT_FALSE(changing.empty());
    const int candidates[] = {40};
    const Seam seam =
        findSeam(earlier->view(), laterAgain->view(), wholeFrame, candidates, changing);
    EXPECT_TRUE(seam.verified);
    EXPECT_EQ(seam.fit.shift, 40);
    // Something that appeared in other rows is no part of the ticker.
    paint(*laterAgain, {100, 60, 12, 12});
    EXPECT_FALSE(
        findSeam(earlier->view(), laterAgain->view(), wholeFrame, candidates, changing).verified);
}

// A window over a page with a button fixed in the view, scrolled by whole clicks. A button that
// fades shows only after a turn, until the capture looks again a while later (as an overlay
// scrollbar's thumb does).
class ViewWithAFixedButton final : public ScrolledView {
  public:
    ViewWithAFixedButton(const Image& page, const testing::WindowLayout& layout, Block button,
                         bool fades)
        : page_(page), layout_(layout), button_(button), fades_(fades), shown_(!fades) {}

    Result<ImageRef> scrollAndSettle(const ScrollStep& step) override {
        const int maxOffset = page_.height() - layout_.contentHeight();
        offset_ = std::clamp(offset_ + (step.towardsLaterContent ? 1 : -1) * step.clicks * 40, 0,
                             maxOffset);
        shown_ = true;
        return current();
    }
    Result<std::optional<ImageRef>> awaitFurtherChange() override {
        return std::optional<ImageRef>();
    }
    Result<std::optional<ImageRef>> awaitLateChange() override { return std::optional<ImageRef>(); }
    Result<ImageRef> confirmingTurn(const ScrollStep& step) override {
        return scrollAndSettle(step);
    }
    bool answersInTime() const override { return true; }
    Result<ImageRef> awaitOverlayGone() override {
        shown_ = !fades_;
        return current();
    }
    Result<ImageRef> movePointerAway() override { return current(); }

    ImageRef current() const {
        auto frame = testing::scrolledFrame(page_, layout_, offset_);
        if (shown_) {
            paint(*frame, button_);
        }
        return frame;
    }
    int offset() const { return offset_; }

  private:
    const Image& page_;
    testing::WindowLayout layout_;
    Block button_;
    bool fades_;
    bool shown_;
    int offset_ = 0;
};

struct CaptureCase {
    const char* name;
    Block button;
    // Shown only after each turn, for a while: then it shows nowhere in the page.
    bool fades = false;
};

class CaptureUnderAFixedButton : public ::testing::TestWithParam<CaptureCase> {};

// The page comes out whole with the button nowhere but where the first frame shows it (the page
// rows it hides there never come into view anywhere else) or the last one does; one that fades
// a while after each turn nowhere.
TEST_P(CaptureUnderAFixedButton, ShowsThePageWhereTheButtonFloated) {
    const testing::WindowLayout layout{400, 300, 0, 0, 0};
    const auto page = textPage(layout.contentWidth(), 1600, 64);
    ViewWithAFixedButton view(*page, layout, GetParam().button, GetParam().fades);
    KeptRows kept;
    const Result<ScrollCapture> capture =
        runScrollCapture(view, view.current(), 100, 1 << 20, kept, [](const StepReport&) {});
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->reason, StopReason::endOfContent);
    const ImageView stitched = kept.view();
    ASSERT_EQ(stitched.height, page->height());
    const Block& button = GetParam().button;
    const int lastScreenTop = page->height() - layout.height;
    int differing = 0;
    for (int y = 0; y < stitched.height; ++y) {
        const bool shown = !GetParam().fades;
        const bool underFirstButton = shown && y >= button.y && y < button.y + button.height;
        const bool underLastButton =
            shown && y >= lastScreenTop + button.y && y < lastScreenTop + button.y + button.height;
        if (!underFirstButton && !underLastButton &&
            differingPixels(stitched.row(y), page->view().row(y), stitched.width) != 0) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CaptureUnderAFixedButton,
    ::testing::Values(CaptureCase{"nearTheBottomRight", {340, 230, 40, 40}},
                      CaptureCase{"midHeightLeft", {20, 140, 60, 30}},
                      CaptureCase{"nearTheTop", {150, 30, 48, 48}},
                      CaptureCase{"barFadingAfterEachTurnAtTheBottom", {20, 292, 200, 8}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A window over a page with a ticker every 90 page rows from row 360 to 1200, whose text (a block)
// moves along its rows with every look the capture takes, scrolled or not; a longer wait shows
// nothing new.
class ViewWithTickers final : public ScrolledView {
  public:
    static constexpr int tickerRows = 12;
    static constexpr int tickerSpacing = 90;
    // Below the rows of the first turn, which finds the content area with no look to compare.
    static constexpr int firstTicker = 360;
    // Above the last screen, where the end is proved by looks at one place.
    static constexpr int tickersEnd = 1200;

    ViewWithTickers(const Image& page, const testing::WindowLayout& layout)
        : page_(page), layout_(layout), last_(look()) {}

    Result<ImageRef> scrollAndSettle(const ScrollStep& step) override {
        const int maxOffset = page_.height() - layout_.contentHeight();
        offset_ = std::clamp(offset_ + (step.towardsLaterContent ? 1 : -1) * step.clicks * 40, 0,
                             maxOffset);
        last_ = look();
        return last_;
    }
    Result<std::optional<ImageRef>> awaitFurtherChange() override {
        last_ = look();
        return std::optional<ImageRef>(last_);
    }
    Result<std::optional<ImageRef>> awaitLateChange() override { return std::optional<ImageRef>(); }
    Result<ImageRef> confirmingTurn(const ScrollStep& step) override {
        return scrollAndSettle(step);
    }
    bool answersInTime() const override { return true; }
    Result<ImageRef> awaitOverlayGone() override { return last_; }
    Result<ImageRef> movePointerAway() override { return last_; }

    ImageRef first() const { return last_; }
    static bool onTickerRow(int pageRow) {
        return pageRow >= firstTicker && pageRow < tickersEnd &&
               (pageRow - firstTicker) % tickerSpacing < tickerRows + 4;
    }

  private:
    // The view now, the tickers' text one step further along.
    ImageRef look() {
        ++phase_;
        auto frame = testing::scrolledFrame(page_, layout_, offset_);
        const int x = 20 + (phase_ * 70) % 300;
        for (int top = firstTicker; top < tickersEnd; top += tickerSpacing) {
            const int y = top - offset_;
            if (y >= 0 && y + tickerRows <= frame->height()) {
                paint(*frame, {x, y, 40, tickerRows});
            }
        }
        return frame;
    }

    const Image& page_;
    testing::WindowLayout layout_;
    int offset_ = 0;
    int phase_ = 0;
    ImageRef last_;
};

// Every turn is verified at once from the looks the turn takes anyway (no turn back, no click
// group halved), and every row off the tickers is the page's.
TEST(CaptureOverTickers, VerifiesEachTurnFromItsOwnLooks) {
    const testing::WindowLayout layout{400, 300, 0, 0, 0};
    const auto page = textPage(layout.contentWidth(), 1600, 67);
    ViewWithTickers view(*page, layout);
    KeptRows kept;
    int unverified = 0;
    const Result<ScrollCapture> capture =
        runScrollCapture(view, view.first(), 100, 1 << 20, kept,
                         [&](const StepReport& report) { unverified += report.verified ? 0 : 1; });
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->reason, StopReason::endOfContent);
    EXPECT_EQ(unverified, 0);
    const ImageView stitched = kept.view();
    ASSERT_EQ(stitched.height, page->height());
    int differing = 0;
    for (int y = 0; y < stitched.height; ++y) {
        if (!ViewWithTickers::onTickerRow(y) &&
            differingPixels(stitched.row(y), page->view().row(y), stitched.width) != 0) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace zentu::analysis
