#include "analysis/scroll_capture_session.h"
#include "tests/analysis/scrolled_frames.h"
#include "tests/analysis/synthetic_frames.h"
#include "tests/xclient/page_image.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zentu::analysis {
namespace {

using testing::expectedStitch;
using testing::scrolledFrame;
using testing::textPage;
using testing::WindowLayout;

// A window over a synthetic page that moves a fixed number of rows per wheel click.
class FakeView final : public ScrolledView {
  public:
    FakeView(const Image& page, const WindowLayout& layout, int rowsPerClick)
        : page_(page), layout_(layout), rowsPerClick_(rowsPerClick) {}

    Result<ImageRef> scrollAndSettle(const ScrollStep& step) override {
        steps.push_back(step);
        if (failAtStep && static_cast<int>(steps.size()) == *failAtStep) {
            return Error::own("the window went away");
        }
        if (stuck()) {
            return frameNow();
        }
        const int maxOffset = page_.height() - layout_.contentHeight();
        const int move = step.clicks * clickGroup * rowsPerClick_;
        const int target =
            std::clamp(offset + (step.towardsLaterContent ? move : -move), 0, maxOffset);
        if (lateFromOffset && offset >= *lateFromOffset) {
            // The application has fallen behind: it answers this turn only after the capture
            // looked, while the capture waits longer or turns once more.
            lateOffset = target;
            return frameNow();
        }
        if (pauseMidScroll) {
            // The application stops for a moment a third of the way, then goes on.
            pendingOffset = target;
            offset += (target - offset) / 3;
            return ImageRef(scrolledFrame(page_, layout_, offset));
        }
        offset = target;
        if (pageChangesFromStep && static_cast<int>(steps.size()) >= *pageChangesFromStep &&
            !otherPage) {
            // Another page altogether (a link followed, a reload): nothing fits any more.
            otherPage = textPage(layout_.contentWidth(), page_.height(), 998);
        }
        bubbleShown = (bubbleAtStep && static_cast<int>(steps.size()) == *bubbleAtStep) ||
                      (bubbleFromStep && static_cast<int>(steps.size()) >= *bubbleFromStep &&
                       !pointerMovedAway);
        garbled = false;
        if (garbleFirstMultiClickTurn && step.clicks > 1) {
            // Content that matches nothing before it: caught mid-repaint (gone once the region
            // settles), or drawn wrong until the next turn.
            garbleFirstMultiClickTurn = false;
            garbled = true;
            const auto other = textPage(layout_.contentWidth(), page_.height(), 999);
            auto frame = ImageRef(scrolledFrame(*other, layout_, offset));
            if (garbleUntilSettled) {
                garbled = false;
                return frame;
            }
            last = frame;
            lastOffset = -1;
            return frame;
        }
        return frameNow();
    }

    Result<std::optional<ImageRef>> awaitFurtherChange() override {
        ++extraLooks;
        if (!pendingOffset || *pendingOffset == offset) {
            return std::optional<ImageRef>();
        }
        offset = *std::exchange(pendingOffset, std::nullopt);
        return std::optional<ImageRef>(scrolledFrame(page_, layout_, offset));
    }

    Result<std::optional<ImageRef>> awaitLateChange() override {
        ++lateWaits;
        if (!lateOffset || !answersDuringTheLongerWait) {
            return std::optional<ImageRef>();
        }
        offset = *std::exchange(lateOffset, std::nullopt);
        return std::optional<ImageRef>(frameNow());
    }

    // The confirming click, which is no step: with an answer held back, that answer comes now.
    Result<ImageRef> confirmingTurn(const ScrollStep& step) override {
        ++confirmingTurns;
        if (stuck()) {
            return frameNow();
        }
        if (lateOffset) {
            offset = *std::exchange(lateOffset, std::nullopt);
            return frameNow();
        }
        const int maxOffset = page_.height() - layout_.contentHeight();
        offset = std::clamp(offset + step.clicks * clickGroup * rowsPerClick_, 0, maxOffset);
        return frameNow();
    }

    bool answersInTime() const override { return answersInTime_; }

    // A link's address bubble stays while the pointer rests on the link: nothing changes.
    Result<ImageRef> awaitOverlayGone() override {
        ++overlayWaits;
        return frameNow();
    }

    Result<ImageRef> movePointerAway() override {
        ++pointerMoves;
        pointerMovedAway = true;
        bubbleShown = false;
        return frameNow();
    }

    // A click of the capture's is a group of clickGroup wheel clicks (a resampled region).
    void halveClickGroup() override {
        ++groupHalvings;
        clickGroup = std::max(1, clickGroup / 2);
    }

    ImageRef current() const { return scrolledFrame(page_, layout_, offset); }

    // From stuckFromStep on the application takes no more wheel clicks.
    bool stuck() const { return stuckFromStep && static_cast<int>(steps.size()) >= *stuckFromStep; }

    // The frame as it shows now: the page at the offset, and the bubble over its bottom-left
    // corner while it is shown.
    ImageRef frameNow() {
        if (garbled) {
            return last;
        }
        if (!last || lastOffset != offset || lastBubble != bubbleShown ||
            lastPageChanged != (otherPage != nullptr)) {
            auto frame = scrolledFrame(otherPage ? *otherPage : page_, layout_, offset);
            if (bubbleShown) {
                const int bottom = layout_.headerRows + layout_.contentHeight();
                for (int y = bottom - 26; y < bottom - 4; ++y) {
                    for (int x = 0; x < 220; ++x) {
                        std::uint8_t* pixel = frame->mutableRow(y) + x * 4;
                        pixel[0] = 0xF0, pixel[1] = 0xE8, pixel[2] = 0xE0;
                    }
                }
            }
            last = frame;
            lastOffset = offset;
            lastBubble = bubbleShown;
            lastPageChanged = otherPage != nullptr;
        }
        return last;
    }

    int offset = 0;
    int clickGroup = 1;
    int groupHalvings = 0;
    std::optional<int> bubbleAtStep;
    std::optional<int> bubbleFromStep;
    std::optional<int> pageChangesFromStep;
    bool bubbleShown = false;
    bool pointerMovedAway = false;
    int overlayWaits = 0;
    int pointerMoves = 0;
    std::shared_ptr<Image> otherPage;
    ImageRef last;
    int lastOffset = -1;
    bool lastBubble = false;
    bool lastPageChanged = false;
    bool garbleFirstMultiClickTurn = false;
    bool garbleUntilSettled = false;
    bool garbled = false;
    bool pauseMidScroll = false;
    std::optional<int> pendingOffset;
    int extraLooks = 0;
    std::optional<int> failAtStep;
    std::optional<int> stuckFromStep;
    std::vector<ScrollStep> steps;
    // From this offset on turns are answered late (see scrollAndSettle).
    std::optional<int> lateFromOffset;
    std::optional<int> lateOffset;
    bool answersDuringTheLongerWait = false;
    bool answersInTime_ = true;
    int lateWaits = 0;
    int confirmingTurns = 0;

  private:
    const Image& page_;
    WindowLayout layout_;
    int rowsPerClick_;
};

// Rows of the stitched image that differ from the expected one (every row when the sizes differ).
int differingRows(const ImageView& stitched, const Image& expected) {
    if (stitched.width != expected.width() || stitched.height != expected.height()) {
        return std::max(stitched.height, expected.height());
    }
    int rows = 0;
    for (int y = 0; y < stitched.height; ++y) {
        rows += differingPixels(stitched.row(y), expected.view().row(y), stitched.width) > 0;
    }
    return rows;
}

const WindowLayout browserLike{640, 400, 32, 18, 15};

struct Capture {
    Result<ScrollCapture> result;
    std::vector<std::string> lines;
    KeptRows kept;
    // The stitched image.
    ImageView image() const { return kept.view(); }
};

Capture capture(FakeView& view, int maxSteps = 100, int maxRows = 1 << 20) {
    Capture run{Error::own("not run"), {}, {}};
    run.result = runScrollCapture(view, view.current(), maxSteps, maxRows, run.kept,
                                  [&](const StepReport& r) { run.lines.push_back(describe(r)); });
    return run;
}

// Runs the capture and checks it reached the end with the whole page, exact.
Capture captureWholePage(FakeView& view, const Image& page) {
    Capture run = capture(view);
    if (!run.result) {
        ADD_FAILURE() << run.result.error().localizedDescription();
        return run;
    }
    const int maxOffset = page.height() - browserLike.contentHeight();
    EXPECT_EQ(run.result->reason, StopReason::endOfContent);
    EXPECT_EQ(differingRows(run.image(), *expectedStitch(page, browserLike, maxOffset)), 0);
    return run;
}

TEST(ScrollCaptureSession, WholePageWithHeaderFooterAndClassicScrollbarIsExact) {
    const auto page = textPage(browserLike.contentWidth(), 4000, 31);
    FakeView view(*page, browserLike, 53);
    const Capture run = capture(view);
    ASSERT_TRUE(run.result) << run.result.error().localizedDescription();
    const ScrollCapture& result = *run.result;
    EXPECT_EQ(result.reason, StopReason::endOfContent);
    const int maxOffset = page->height() - browserLike.contentHeight();
    EXPECT_EQ(view.offset, maxOffset);
    EXPECT_EQ(differingRows(run.image(), *expectedStitch(*page, browserLike, maxOffset)), 0);
    // One click to learn, then turns of up to 70% of the content height, then one that moves
    // nothing.
    const int contentRows = browserLike.contentHeight();
    EXPECT_EQ(view.steps.at(1).clicks, static_cast<int>(0.7 * contentRows / 53));
    EXPECT_LE(result.steps, 2 + (maxOffset - 53) / (contentRows / 2));
    EXPECT_EQ(run.lines.at(0), "scroll capture step 1: moved 53 px (seam 100.0% equal), 1 click");
    EXPECT_EQ(describe(result), "scroll capture done: " + std::to_string(run.image().height) +
                                    " rows, " + std::to_string(result.steps) +
                                    " steps, stopped because the content stopped moving");
}

TEST(ScrollCaptureSession, UnverifiedBigTurnGoesBackAndOnByOneClick) {
    const auto page = textPage(browserLike.contentWidth(), 2500, 32);
    FakeView view(*page, browserLike, 40);
    view.garbleFirstMultiClickTurn = true;
    const Capture run = capture(view);
    ASSERT_TRUE(run.result);
    const int maxOffset = page->height() - browserLike.contentHeight();
    EXPECT_EQ(run.result->reason, StopReason::endOfContent);
    EXPECT_EQ(differingRows(run.image(), *expectedStitch(*page, browserLike, maxOffset)), 0);
    ASSERT_GE(view.steps.size(), 4u);
    const int bigTurn = view.steps[1].clicks;
    EXPECT_GT(bigTurn, 1);
    EXPECT_FALSE(view.steps[2].towardsLaterContent);
    EXPECT_EQ(view.steps[2].clicks, bigTurn);
    EXPECT_EQ(view.steps[3].clicks, 1);
    EXPECT_LE(view.steps[4].clicks, bigTurn / 2);
    EXPECT_NE(run.lines.at(1).find("seam not verified"), std::string::npos) << run.lines.at(1);
    // Before turning back it looked again, and again with the pointer moved away.
    EXPECT_EQ(view.overlayWaits, 1);
    EXPECT_EQ(view.pointerMoves, 1);
}

// A group of wheel clicks per click that moves the content further than the view shows: the
// first turn fits no seam, the wheel goes back, and from then on the groups are halved until a
// turn leaves an overlap. Groups that fit the view from the start are left as they are.
TEST(ScrollCaptureSession, ClickGroupMovingPastTheViewIsHalvedOnceTheWheelIsBack) {
    const auto page = textPage(browserLike.contentWidth(), 3000, 33);
    struct Case {
        int group, rowsPerClick, halvings;
    };
    for (const Case c : {Case{8, 60, 1}, Case{8, 100, 2}, Case{4, 40, 0}}) {
        FakeView view(*page, browserLike, c.rowsPerClick);
        view.clickGroup = c.group;
        const Capture run = captureWholePage(view, *page);
        ASSERT_TRUE(run.result);
        EXPECT_EQ(view.groupHalvings, c.halvings) << c.group << " x " << c.rowsPerClick;
        if (c.halvings > 0) {
            // Back by the group that failed, before it was halved.
            EXPECT_FALSE(view.steps.at(1).towardsLaterContent);
            EXPECT_NE(run.lines.at(0).find("seam not verified"), std::string::npos);
        }
    }
}

// A frame caught mid-repaint is measured again once the region has settled: no turn back.
TEST(ScrollCaptureSession, FrameCaughtMidRepaintIsVerifiedOnceTheRegionSettled) {
    const auto page = textPage(browserLike.contentWidth(), 2500, 32);
    FakeView view(*page, browserLike, 40);
    view.garbleFirstMultiClickTurn = true;
    view.garbleUntilSettled = true;
    const Capture run = captureWholePage(view, *page);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.lines.at(1),
              "scroll capture step 2: moved " + std::to_string(view.steps[1].clicks * 40) +
                  " px (seam 100.0% equal), " + std::to_string(view.steps[1].clicks) +
                  " clicks, once the region settled");
    for (const ScrollStep& step : view.steps) {
        EXPECT_TRUE(step.towardsLaterContent);
    }
    EXPECT_EQ(view.pointerMoves, 0);
}

TEST(ScrollCaptureSession, PauseMidScrollIsNotTakenForTheEnd) {
    const auto page = textPage(browserLike.contentWidth(), 3000, 37);
    FakeView view(*page, browserLike, 53);
    view.pauseMidScroll = true;
    const Capture run = capture(view);
    ASSERT_TRUE(run.result);
    const int maxOffset = page->height() - browserLike.contentHeight();
    EXPECT_EQ(run.result->reason, StopReason::endOfContent);
    EXPECT_EQ(differingRows(run.image(), *expectedStitch(*page, browserLike, maxOffset)), 0);
    // Every turn paused, so every turn was looked at twice, and the clicks per turn were learnt
    // from the whole first click.
    EXPECT_EQ(view.steps.at(1).clicks, static_cast<int>(0.7 * browserLike.contentHeight() / 53));
    EXPECT_GE(view.extraLooks, static_cast<int>(view.steps.size()));
}

TEST(ScrollCaptureSession, StepLimitKeepsWhatWasStitched) {
    const auto page = textPage(browserLike.contentWidth(), 8000, 33);
    FakeView view(*page, browserLike, 50);
    const Capture run = capture(view, 3);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->reason, StopReason::stepLimit);
    EXPECT_EQ(run.result->steps, 3);
    const ImageView& image = run.image();
    const int pageRows = image.height - browserLike.headerRows - browserLike.footerRows;
    EXPECT_EQ(pageRows, view.offset + browserLike.contentHeight());
    const auto expected = expectedStitch(*page, browserLike, view.offset);
    // The header and the page rows seen so far, then the footer as the last frame shows it.
    for (int y = 0; y < image.height; ++y) {
        const int expectedRow =
            y < image.height - browserLike.footerRows ? y : expected->height() - (image.height - y);
        ASSERT_EQ(differingPixels(image.row(y), expected->view().row(expectedRow), image.width), 0)
            << "row " << y;
    }
}

TEST(ScrollCaptureSession, HeightLimitStopsTheCapture) {
    const auto page = textPage(browserLike.contentWidth(), 8000, 34);
    FakeView view(*page, browserLike, 50);
    const Capture run = capture(view, 100, 1500);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->reason, StopReason::heightLimit);
    EXPECT_EQ(run.image().height, 1500);
}

TEST(ScrollCaptureSession, ContentThatDoesNotScrollGivesTheFrameAsItIs) {
    const auto page = textPage(browserLike.contentWidth(), browserLike.contentHeight(), 35);
    FakeView view(*page, browserLike, 50);
    const Capture run = capture(view);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->reason, StopReason::endOfContent);
    // The first turn that moves nothing is tried once more before it counts as the end.
    EXPECT_EQ(run.result->steps, 2);
    EXPECT_EQ(run.image().height, browserLike.height);
    EXPECT_EQ(run.image().width, browserLike.width);
}

// The address bubble of a link shows in one stitched frame and is gone when the next turn comes
// (the content moved the link from under the pointer): the next seam fails, and the way back
// finds the last frame changed. Its rows are taken again from the frame found there, so the
// bubble never reaches the page.
TEST(ScrollCaptureSession, BubbleInTheLastStitchedFrameIsRetakenNotStitched) {
    const auto page = textPage(browserLike.contentWidth(), 4000, 38);
    FakeView view(*page, browserLike, 53);
    view.bubbleAtStep = 3;
    const Capture run = captureWholePage(view, *page);
    ASSERT_TRUE(run.result);
    ASSERT_GE(run.lines.size(), 5u);
    EXPECT_NE(run.lines[3].find("seam not verified"), std::string::npos) << run.lines[3];
    EXPECT_NE(run.lines[4].find("the last stitched frame had changed; its rows taken again"),
              std::string::npos)
        << run.lines[4];
    EXPECT_EQ(view.overlayWaits, 1);
    EXPECT_EQ(view.pointerMoves, 1);
}

// The pointer rests on a link from one turn on, so the bubble shows in every frame until the
// pointer moves away: once it has, the capture goes on and the page comes out whole.
TEST(ScrollCaptureSession, BubbleWhileThePointerHoversGoesWhenThePointerMoves) {
    const auto page = textPage(browserLike.contentWidth(), 4000, 39);
    FakeView view(*page, browserLike, 53);
    view.bubbleFromStep = 2;
    const Capture run = captureWholePage(view, *page);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(view.pointerMoves, 1);
}

// The page changes under the capture for good: nothing confirms the last stitched rows, so they
// are left out, and the capture says it ended on a seam it could not verify. Every row it keeps
// is the page's own.
TEST(ScrollCaptureSession, PageChangingForGoodEndsUnverifiedWithOnlyConfirmedRows) {
    const auto page = textPage(browserLike.contentWidth(), 8000, 40);
    FakeView view(*page, browserLike, 53);
    view.pageChangesFromStep = 4;
    const Capture run = capture(view);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->reason, StopReason::seamUnverified);
    const ImageView& image = run.image();
    const auto expected =
        expectedStitch(*page, browserLike, page->height() - browserLike.contentHeight());
    const int keptRows = image.height - browserLike.footerRows;
    ASSERT_GT(keptRows, browserLike.height);
    for (int y = 0; y < keptRows; ++y) {
        ASSERT_EQ(differingPixels(image.row(y), expected->view().row(y), image.width), 0)
            << "row " << y;
    }
    EXPECT_NE(run.lines.back().find("the last stitched rows are left out"), std::string::npos)
        << run.lines.back();
}

// The first turn changes the page itself (a header that shrinks once scrolled lays the page out
// anew), so no seam fits it, and the turn back finds the start changed; then the application
// takes no more clicks. Nothing is stitched, and of the newer look only the top rows that agree
// with the first look are the page: the image holds those and nothing else.
TEST(ScrollCaptureSession, StartFoundChangedAndNothingStitchedGivesOnlyRowsBothLooksAgreeOn) {
    const auto page = textPage(browserLike.contentWidth(), 3000, 42);
    FakeView view(*page, browserLike, 53);
    view.pageChangesFromStep = 1;
    view.stuckFromStep = 3;
    const ImageRef firstLook = view.current();
    const Capture run = capture(view);
    ASSERT_TRUE(run.result) << run.result.error().localizedDescription();
    EXPECT_NE(run.result->reason, StopReason::endOfContent);
    const ImageView image = run.image();
    ASSERT_EQ(image.width, browserLike.width);
    // The header is alike in both looks; the page rows below it are not.
    EXPECT_GE(image.height, browserLike.headerRows);
    EXPECT_LT(image.height, browserLike.height);
    for (int y = 0; y < image.height; ++y) {
        ASSERT_EQ(differingPixels(image.row(y), firstLook->view().row(y), image.width), 0)
            << "row " << y;
    }
}

// The tests' client page (tests/xclient) as BGRX pixels.
std::shared_ptr<Image> testClientPage(int width, int height) {
    const test::DecodedImage drawn =
        testwin::pageImage(testwin::PageModel(4 * width, height), width);
    std::shared_ptr<Image> page = Image::allocate(drawn.width, drawn.height);
    for (int y = 0; y < drawn.height; ++y) {
        const std::uint8_t* rgba = &drawn.rgba[static_cast<std::size_t>(y) * drawn.width * 4];
        std::uint8_t* bgrx = page->mutableRow(y);
        for (int x = 0; x < drawn.width; ++x, rgba += 4, bgrx += 4) {
            bgrx[0] = rgba[2], bgrx[1] = rgba[1], bgrx[2] = rgba[0], bgrx[3] = 0xff;
        }
    }
    return page;
}

// Short windows over a sparse page: at some offsets a whole turn's overlap holds only a few marks,
// which fit a run of shifts a row or two apart equally well (the window 200 high, at the fifth
// turn, fit 118 to 124 alike, and 118 was stitched: two rows short, each row below them off).
// Such a seam is not verified, and the capture goes back and on in single clicks.
TEST(ScrollCaptureSession, ShortWindowsOverASparsePageAreExact) {
    const std::shared_ptr<Image> page = testClientPage(600, 3000);
    for (int height = 150; height <= 400; height += 10) {
        SCOPED_TRACE("window height " + std::to_string(height));
        const WindowLayout shortWindow{600, height, 0, 0, 0};
        FakeView view(*page, shortWindow, 40);
        const Capture run = capture(view);
        ASSERT_TRUE(run.result) << run.result.error().localizedDescription();
        EXPECT_EQ(run.result->reason, StopReason::endOfContent);
        EXPECT_EQ(differingRows(run.image(),
                                *expectedStitch(*page, shortWindow, page->height() - height)),
                  0);
    }
}

TEST(ScrollCaptureSession, ViewFailureIsAnErrorNotAnImage) {
    const auto page = textPage(browserLike.contentWidth(), 4000, 36);
    FakeView view(*page, browserLike, 50);
    view.failAtStep = 3;
    const Capture run = capture(view);
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error().localizedDescription(), "the window went away");
}

// Rows of a capture that ended early which are not the page as far as the view had scrolled:
// the header and the page rows seen, then the footer as the last frame shows it.
int rowsNotThePageSoFar(const ImageView& image, const Image& page, int offset) {
    const auto expected = expectedStitch(page, browserLike, offset);
    const int footerFrom = image.height - browserLike.footerRows;
    if (image.width != expected->width() ||
        footerFrom != browserLike.headerRows + offset + browserLike.contentHeight()) {
        return image.height;
    }
    int rows = 0;
    for (int y = 0; y < image.height; ++y) {
        const int expectedRow = y < footerFrom ? y : expected->height() - (image.height - y);
        rows += differingPixels(image.row(y), expected->view().row(expectedRow), image.width) > 0;
    }
    return rows;
}

// An application that falls behind near the end of a page: a turn it answers only after the
// capture looked moved nothing, which is the end only once a longer wait and one more click
// moved nothing either; else the capture ends "appTooSlow" with the page as far as it is
// verified, the late answer's rows stitched.
struct LateAnswerCase {
    const char* name;
    // From this offset on the application answers late (none: in time, up to the end).
    std::optional<int> lateFromOffset;
    bool answersDuringTheLongerWait;
    bool answersInTime;
    StopReason reason;
    int lateWaits;
    int confirmingTurns;
};

class ScrollCaptureEnd : public ::testing::TestWithParam<LateAnswerCase> {};

TEST_P(ScrollCaptureEnd, IsTheEndOnlyOnceProven) {
    const LateAnswerCase& c = GetParam();
    const auto page = textPage(browserLike.contentWidth(), 3000, 41);
    FakeView view(*page, browserLike, 53);
    view.lateFromOffset = c.lateFromOffset;
    view.answersDuringTheLongerWait = c.answersDuringTheLongerWait;
    view.answersInTime_ = c.answersInTime;
    const Capture run = capture(view);
    ASSERT_TRUE(run.result) << run.result.error().localizedDescription();
    EXPECT_EQ(run.result->reason, c.reason);
    EXPECT_EQ(view.lateWaits, c.lateWaits);
    EXPECT_EQ(view.confirmingTurns, c.confirmingTurns);
    // The last frame stitched is the one the view shows now, late answer and all.
    EXPECT_EQ(rowsNotThePageSoFar(run.image(), *page, view.offset), 0)
        << run.image().height << " rows at offset " << view.offset << ": " << run.lines.back();
    const int maxOffset = page->height() - browserLike.contentHeight();
    EXPECT_EQ(view.offset == maxOffset, c.reason == StopReason::endOfContent || !c.answersInTime);
    EXPECT_EQ(describe(*run.result).ends_with("stopped because the content stopped moving"),
              c.reason == StopReason::endOfContent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScrollCaptureEnd,
    ::testing::Values(LateAnswerCase{"inTimeToTheEnd", std::nullopt, false, true,
                                     StopReason::endOfContent, 1, 1},
                      LateAnswerCase{"lateAnswerDuringTheLongerWait", 1000, true, true,
                                     StopReason::appTooSlow, 1, 0},
                      LateAnswerCase{"lateAnswerAtTheConfirmingClick", 1000, false, true,
                                     StopReason::appTooSlow, 1, 1},
                      LateAnswerCase{"slowerThanTheCaptureCanWaitFor", std::nullopt, false, false,
                                     StopReason::appTooSlow, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zentu::analysis
