// Following a region someone else scrolls: frames that move by irregular amounts, forwards and
// back, sometimes by nothing, sometimes past a whole screen, must stitch to the whole page, with
// what fits nowhere reported and never stitched.

#include "analysis/follow_capture.h"
#include "tests/analysis/scrolled_frames.h"
#include "tests/analysis/synthetic_frames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

using testing::expectedStitch;
using testing::scrolledFrame;
using testing::textPage;
using testing::WindowLayout;

const WindowLayout browserLike{640, 400, 32, 18, 15};

// A frame caught mid-repaint: the upper half at one offset, the lower half at another.
std::shared_ptr<Image> tornFrame(const Image& page, int upper, int lower) {
    auto frame = scrolledFrame(page, browserLike, upper);
    const auto below = scrolledFrame(page, browserLike, lower);
    for (int y = browserLike.height / 2; y < browserLike.height; ++y) {
        std::copy(below->view().row(y), below->view().row(y) + browserLike.width * 4,
                  frame->mutableRow(y));
    }
    return frame;
}

// Gives the frames it holds one by one, then none, as a stop would.
class ScriptedView final : public WatchedView {
  public:
    explicit ScriptedView(std::vector<ImageRef> frames) : frames_(std::move(frames)) {}
    Result<std::optional<ImageRef>> nextFrame(std::stop_token) override {
        if (next_ == frames_.size()) {
            return std::optional<ImageRef>();
        }
        return std::optional<ImageRef>(frames_[next_++]);
    }

  private:
    std::vector<ImageRef> frames_;
    std::size_t next_ = 0;
};

struct Followed {
    Result<ScrollCapture> result{Error::own("not run")};
    std::vector<std::string> lines;
    KeptRows kept;
};

void follow(Followed& run, const std::vector<ImageRef>& frames) {
    ScriptedView view({frames.begin() + 1, frames.end()});
    run.result = runFollowCapture(
        view, frames.front(), 1 << 20, run.kept,
        [&](const FollowReport& report) { run.lines.push_back(describe(report)); }, {});
}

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

TEST(FollowCapture, IrregularStepsForwardsAndBackStitchTheWholePage) {
    const auto page = textPage(browserLike.contentWidth(), 2200, 61);
    const int content = browserLike.contentHeight();
    const int end = page->height() - content;
    // 40 rows a click: 1, 7, 3 clicks, one back, 8 (nearly a whole content area of 350 rows), a
    // frame that shows no movement, half a click, then most of a screen at a time to the end.
    std::vector<int> offsets{0, 40, 320, 440, 400, 720, 720, 740, 1040, 1340, 1610, end};
    std::vector<ImageRef> frames;
    for (const int offset : offsets) {
        frames.push_back(scrolledFrame(*page, browserLike, offset));
    }
    Followed run;
    follow(run, frames);
    ASSERT_TRUE(run.result) << run.result.error().localizedDescription();
    EXPECT_EQ(run.result->reason, StopReason::stoppedByHost);
    EXPECT_EQ(run.result->steps, 10) << "one frame showed no movement";
    EXPECT_EQ(differingRows(run.kept.view(), *expectedStitch(*page, browserLike, end)), 0);
    EXPECT_TRUE(
        run.lines.at(4).starts_with("follow capture movement 4: up 40 px (seam 100.0% equal), "))
        << run.lines.at(4);
}

TEST(FollowCapture, AFlingPastAScreenAndATornFrameAreReportedThenTheCaptureGoesOn) {
    const auto page = textPage(browserLike.contentWidth(), 1600, 62);
    const int end = page->height() - browserLike.contentHeight();
    const std::vector<ImageRef> frames{
        scrolledFrame(*page, browserLike, 0),
        scrolledFrame(*page, browserLike, 200),
        // Flung beyond what overlaps the last placed frame, and a frame torn between two places:
        // neither fits, neither is stitched.
        scrolledFrame(*page, browserLike, 900),
        tornFrame(*page, 300, 500),
        // Back within reach of the frame at 200, then on to the end.
        scrolledFrame(*page, browserLike, 450),
        scrolledFrame(*page, browserLike, 750),
        scrolledFrame(*page, browserLike, 1000),
        scrolledFrame(*page, browserLike, end),
    };
    Followed run;
    follow(run, frames);
    ASSERT_TRUE(run.result) << run.result.error().localizedDescription();
    EXPECT_EQ(differingRows(run.kept.view(), *expectedStitch(*page, browserLike, end)), 0);
    ASSERT_GE(run.lines.size(), 3u);
    EXPECT_EQ(run.lines.at(2), "follow capture: a frame fits nowhere near the last placed one (1 "
                               "so far); scroll back to where it was to go on")
        << "told once for the fling and the torn frame after it";
    EXPECT_EQ(std::count_if(run.lines.begin(), run.lines.end(),
                            [](const std::string& line) {
                                return line.find("fits nowhere") != std::string::npos;
                            }),
              1);
}

TEST(FollowCapture, NothingMovedGivesTheFrameAsItIs) {
    const auto page = textPage(browserLike.contentWidth(), 900, 63);
    const auto first = scrolledFrame(*page, browserLike, 0);
    Followed run;
    follow(run, {first, first, first});
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->steps, 0);
    EXPECT_EQ(run.kept.view().height, browserLike.height);
    EXPECT_EQ(run.kept.view().width, browserLike.width);
}

// A sideways capture measures turned frames: its lines tell columns, right and left.
TEST(FollowCapture, LinesTellTheWayTheCaptureGoes) {
    FollowReport report;
    report.movements = 4;
    report.verified = true;
    report.equalFraction = 1.0;
    report.rows = 1405;
    const struct {
        int shift;
        bool sideways;
        const char* line;
    } cases[] = {
        {47, false, "follow capture movement 4: down 47 px (seam 100.0% equal), 1405 rows"},
        {-47, false, "follow capture movement 4: up 47 px (seam 100.0% equal), 1405 rows"},
        {47, true, "follow capture movement 4: right 47 px (seam 100.0% equal), 1405 columns"},
        {-47, true, "follow capture movement 4: left 47 px (seam 100.0% equal), 1405 columns"},
    };
    for (const auto& c : cases) {
        report.shift = c.shift;
        EXPECT_EQ(describe(report, c.sideways), c.line);
    }
}

} // namespace
} // namespace zentu::analysis
