// The one frame loop every live stream runs, driven by a scripted pixel source: what goes out,
// when the start settles, which pauses are asked for, and how errors end the stream.

#include "capture/common/frame_loop.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace zentu {
namespace {

// A step of the script: fresh pixels of a colour (0 = none of the rectangle on the display),
// nothing new, a stop, or an error.
struct Step {
    enum class Kind { fresh, unchanged, stopped, error } kind = Kind::fresh;
    std::uint32_t colour = 0;
};
Step fresh(std::uint32_t colour) {
    return Step{Step::Kind::fresh, colour};
}
const Step unchanged{Step::Kind::unchanged, 0};
const Step stopped{Step::Kind::stopped, 0};
const Step failure{Step::Kind::error, 0};

constexpr int side = 4;

std::shared_ptr<Image> solid(std::uint32_t colour) {
    std::shared_ptr<Image> image = Image::allocate(side, side);
    for (int y = 0; y < side; ++y) {
        // Rows are found by the stride, which may be larger than the pixels of a row need.
        auto* row = reinterpret_cast<std::uint32_t*>(
            image->mutablePixels() + static_cast<std::size_t>(y) * image->view().strideBytes);
        std::fill(row, row + side, colour);
    }
    return image;
}

// One pixel is enough, as the images are of a single colour. The mask drops the top 8 bits, so
// they play no part in the comparison.
std::uint32_t colourOf(const Image& image) {
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, image.view().pixels, sizeof pixel);
    return pixel & 0xFFFFFF;
}

// Answers the script's steps in order, then stops; records what the loop asked of it.
class ScriptedPixels final : public PixelSource {
  public:
    ScriptedPixels(std::vector<Step> script, bool repeats)
        : script_(std::move(script)), repeats_(repeats) {}

    Result<SourcedPixels> next(const std::stop_token&, bool first) override {
        // Noted before the answer, so firstFlags also counts the call that finds the script used
        // up.
        firstFlags.push_back(first);
        // A script need not end with stopped: running out has the same effect, so the loop ends
        // instead of hanging the test.
        if (at_ == script_.size()) {
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        }
        const Step step = script_[at_++];
        switch (step.kind) {
        case Step::Kind::error:
            return Error::own("the source failed");
        case Step::Kind::stopped:
            return SourcedPixels{SourcedPixels::Kind::stopped, std::nullopt};
        case Step::Kind::unchanged:
            return SourcedPixels{SourcedPixels::Kind::unchanged, std::nullopt};
        case Step::Kind::fresh:
            break;
        }
        if (step.colour == 0) {
            // No pixels to show, which the loop turns into a black frame.
            return SourcedPixels{};
        }
        // The view points into the image, so the image must live on after the return. The next
        // fresh step replaces it, so the loop has to be finished with a view before it asks again.
        held_ = solid(step.colour);
        return SourcedPixels{SourcedPixels::Kind::fresh, held_->view()};
    }

    // delivered is true when a frame went out in the round just ended. A repeat that was dropped
    // gives false, like a step with nothing new.
    void pause(const std::stop_token&, bool delivered) override { pauses.push_back(delivered); }
    // With true, fresh pixels equal to the frame before are dropped; with false they are sent
    // again.
    bool mayRepeat() const override { return repeats_; }

    std::vector<bool> firstFlags;
    std::vector<bool> pauses;

  private:
    std::vector<Step> script_;
    bool repeats_;
    std::size_t at_ = 0;
    std::shared_ptr<Image> held_;
};

// Keeps the colour of every frame it is handed.
class Frames final : public StreamOutput {
  public:
    void didOutputFrame(ImageRef frame) override { colours.push_back(colourOf(*frame)); }
    void didStopWithError(const Error&) override {}
    std::vector<std::uint32_t> colours;
};

// A stream of a whole small display at its own size.
StreamSettings wholeDisplayStream() {
    // Source and output are the same size, so no scaling can mix colours and they arrive as
    // scripted.
    StreamSettings settings;
    settings.display = Display{1, "d", 0, 0, 0, side, side, true};
    settings.sourceWidth = side;
    settings.sourceHeight = side;
    settings.width = side;
    settings.height = side;
    return settings;
}

struct LoopCase {
    const char* name;
    std::vector<Step> script;
    bool repeats;
    std::vector<std::uint32_t> delivered;
    // One entry per pause, in order. A round that stops or fails has none, so the first row has
    // three steps but two pauses.
    std::vector<bool> pauses;
    // What the start settled with, and what the loop returned (empty: nothing).
    const char* startError;
    // A source's error lands in one of the two: startError before the first frame, endError after
    // it.
    const char* endError;
};

class FrameLoop : public testing::TestWithParam<LoopCase> {};

// The loop runs on the test's own thread and returns when the script ends, so the records can be
// read afterwards without locking.
TEST_P(FrameLoop, SendsWhatTheSourceGivesAndSettlesTheStartOnce) {
    const LoopCase& c = GetParam();
    const StreamSettings settings = wholeDisplayStream();
    StreamState state(settings, nullptr);
    auto frames = std::make_shared<Frames>();
    // Must come before the run, or the frames would have no output to go to.
    state.addOutput(frames);
    ScriptedPixels source(c.script, c.repeats);
    const std::stop_source stop;

    const std::optional<Error> ended =
        runFrameLoop(stop.get_token(), state, planDisplayLocalGeometry(settings), source);

    EXPECT_EQ(frames->colours, c.delivered);
    EXPECT_EQ(source.pauses, c.pauses);
    // Asked after the loop is over: by then the start has been settled, by the first frame or by
    // the error that came before it.
    const std::optional<Error> start = state.awaitStart();
    EXPECT_EQ(start ? start->localizedDescription() : "", c.startError);
    EXPECT_EQ(ended ? ended->localizedDescription() : "", c.endError);
}

// With a source that may repeat, three fresh steps give two frames and the pauses true, false,
// true. The same repeat from another source is sent twice. In the last two rows the error text
// moves from the start to the loop's result once a frame has gone out.
INSTANTIATE_TEST_SUITE_P(
    Table, FrameLoop,
    testing::Values(LoopCase{"freshFramesGoOutInOrder",
                             {fresh(0x112233), fresh(0x445566), stopped},
                             false,
                             {0x112233, 0x445566},
                             {true, true},
                             "",
                             ""},
                    LoopCase{"nothingNewSendsNothingAndPausesUndelivered",
                             {fresh(0x112233), unchanged, fresh(0x445566)},
                             false,
                             {0x112233, 0x445566},
                             {true, false, true},
                             "",
                             ""},
                    LoopCase{"noPixelsIsABlackFrame", {fresh(0)}, false, {0}, {true}, "", ""},
                    LoopCase{"aSourceThatMayRepeatHasARepeatDropped",
                             {fresh(0x112233), fresh(0x112233), fresh(0x445566)},
                             true,
                             {0x112233, 0x445566},
                             {true, false, true},
                             "",
                             ""},
                    LoopCase{"anyOtherSourceHasEveryFrameSent",
                             {fresh(0x112233), fresh(0x112233)},
                             false,
                             {0x112233, 0x112233},
                             {true, true},
                             "",
                             ""},
                    LoopCase{"anErrorBeforeTheFirstFrameFailsTheStart",
                             {unchanged, failure},
                             false,
                             {},
                             {false},
                             "the source failed",
                             ""},
                    LoopCase{"anErrorOfARunningStreamEndsIt",
                             {fresh(0x112233), failure},
                             false,
                             {0x112233},
                             {true},
                             "",
                             "the source failed"}),
    [](const testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

// Four calls are made. The unchanged step sends nothing, so the second call is still told first.
// That one sends a frame, so the third call and the fourth, past the end of the script, hear
// false.
TEST(FrameLoop, TheSourceHearsFirstUntilAFrameIsOut) {
    const StreamSettings settings = wholeDisplayStream();
    StreamState state(settings, nullptr);
    ScriptedPixels source({unchanged, fresh(0x112233), fresh(0x445566)}, false);
    const std::stop_source stop;
    runFrameLoop(stop.get_token(), state, planDisplayLocalGeometry(settings), source);
    EXPECT_EQ(source.firstFlags, (std::vector<bool>{true, true, false, false}));
}

TEST(FrameLoop, AStopAskedForBeforehandAsksTheSourceForNothing) {
    const StreamSettings settings = wholeDisplayStream();
    StreamState state(settings, nullptr);
    ScriptedPixels source({fresh(0x112233)}, false);
    std::stop_source stop;
    // The token reports the stop from the beginning, so the loop must look at it before it first
    // calls next. A stop is no error, hence the empty result.
    stop.request_stop();
    EXPECT_EQ(runFrameLoop(stop.get_token(), state, planDisplayLocalGeometry(settings), source),
              std::nullopt);
    EXPECT_TRUE(source.firstFlags.empty());
}

} // namespace
} // namespace zentu
