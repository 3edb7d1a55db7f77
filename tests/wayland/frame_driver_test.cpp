// The one driver every copy of an output goes through, with a frame copy the test scripts: when
// the driver waits, which buffer it copies into, when it flips the rows, and what it says when a
// step fails.

#include "capture/wayland/frame_driver.h"

#include <cstring>
#include <gtest/gtest.h>
#include <wayland-client-protocol.h>

namespace zentu::wayland {
namespace {

// What the scripted copy does, and what it saw.
struct CopyScript {
    // Events the copy needs before it is described, and before it is finished.
    int eventsToDescribe = 1;
    // Counted from the moment the copy is sent, not from the request.
    int eventsToFinish = 1;
    // When set, bgrxLayout() answers with this error and the layout below goes unused.
    std::optional<std::string> layoutError;
    // Two pixels wide and three rows high; at 4 bytes a pixel a row takes 8 bytes, so the stride
    // has no padding.
    BufferLayout layout{WL_SHM_FORMAT_XRGB8888, 2, 3, 8};
    bool fails = false;
    bool yInverted = false;
    // Seen: copies sent, with damage or not.
    int copies = 0;
    bool lastWithDamage = false;
};

// A copy that becomes described and then finished after the script's numbers of events, and
// fills each row of the buffer with its row number.
class ScriptedCopy final : public FrameCopy {
  public:
    // Both references belong to the test's objects, so the script and the source must outlive the
    // copy. The event wait raises the same counter, which is how a copy makes progress without any
    // compositor.
    ScriptedCopy(CopyScript& script, int& events) : script_(script), events_(events) {}

    bool described() const override { return events_ >= script_.eventsToDescribe; }
    Result<BufferLayout> bgrxLayout() const override {
        if (script_.layoutError) {
            return Error::own(*script_.layoutError);
        }
        return script_.layout;
    }
    // Fills the buffer at once, though finished() turns true only after further events. As each
    // row holds its own number, the row order found afterwards shows whether the driver flipped
    // the picture.
    void copyInto(const ShmBuffer& buffer, bool withDamage) override {
        ++script_.copies;
        script_.lastWithDamage = withDamage;
        copiedAt_ = events_;
        const BufferLayout& layout = buffer.layout();
        for (int row = 0; row < layout.height; ++row) {
            std::memset(buffer.data() + static_cast<std::size_t>(row) * layout.strideBytes, row,
                        layout.strideBytes);
        }
    }
    bool finished() const override {
        // The first test keeps a copy that was never sent from counting as finished, however many
        // events have come in. Sent at event 2 with eventsToFinish 3, it is finished at event 5.
        return copiedAt_ >= 0 && events_ - copiedAt_ >= script_.eventsToFinish;
    }
    bool failed() const override { return script_.fails; }
    bool yInverted() const override { return script_.yInverted; }

  private:
    CopyScript& script_;
    int& events_;
    // The event count when copyInto ran; -1 until then.
    int copiedAt_ = -1;
};

// Hands out scripted copies and owns the event counter they read. It records the region the driver
// asked for, so a test can check that it was passed on.
class ScriptedSource final : public FrameSource {
  public:
    explicit ScriptedSource(CopyScript& script) : script_(script) {}
    std::unique_ptr<FrameCopy> requestCopy(const std::optional<Rect>& region) override {
        lastRegion = region;
        // Each copy counts from zero, so one script serves several copies in a row, and events
        // afterwards tells what the latest copy took.
        events = 0;
        return std::make_unique<ScriptedCopy>(script_, events);
    }
    std::optional<Rect> lastRegion;
    int events = 0;

  private:
    CopyScript& script_;
};

// Counts the buffers made; each is memory of this process only.
struct CountingMaker {
    int made = 0;
    BufferMaker maker() {
        // The lambda holds a pointer to this object, so the counter must outlive the maker it
        // returns.
        return [this](const BufferLayout& layout) {
            ++made;
            return ShmBuffer::createUnshared(layout);
        };
    }
};

// An event wait that delivers one event per call, giving up after `limit` calls.
EventWait eventsUpTo(ScriptedSource& source, int limit) {
    // Held by a shared pointer so that copies of the returned wait draw on one common limit.
    auto calls = std::make_shared<int>(0);
    return [&source, limit, calls]() -> Result<bool> {
        // The count is compared before it is raised: with limit 1 the first call delivers an event
        // and the second gives up. Giving up is a plain false, not an error.
        if ((*calls)++ >= limit) {
            return false;
        }
        ++source.events;
        return true;
    };
}

std::vector<int> firstByteOfEachRow(const ShmBuffer& buffer) {
    std::vector<int> rows;
    for (int row = 0; row < buffer.layout().height; ++row) {
        // One byte is enough to identify a row, because the scripted copy fills the whole row with
        // one value.
        rows.push_back(buffer.data()[static_cast<std::size_t>(row) * buffer.layout().strideBytes]);
    }
    return rows;
}

TEST(CopyFrame, WaitsForTheLayoutThenForTheCopyAndKeepsRowsTopDown) {
    CopyScript script;
    script.eventsToDescribe = 2;
    script.eventsToFinish = 3;
    ScriptedSource source(script);
    CountingMaker buffers;
    std::unique_ptr<ShmBuffer> buffer;
    Result<bool> copied =
        copyFrame(source, Rect{1, 2, 2, 3}, true, buffers.maker(), buffer, eventsUpTo(source, 100));
    ASSERT_TRUE(copied) << copied.error().localizedDescription();
    EXPECT_TRUE(*copied);
    EXPECT_EQ(source.lastRegion, (Rect{1, 2, 2, 3}));
    // Two events until the copy is described, then three more after it is sent at count 2, since 5
    // - 2 reaches eventsToFinish. A larger count would mean the driver waited longer than it had
    // to.
    EXPECT_EQ(source.events, 5);
    EXPECT_EQ(script.copies, 1);
    EXPECT_TRUE(script.lastWithDamage);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(firstByteOfEachRow(*buffer), (std::vector<int>{0, 1, 2}));
}

TEST(CopyFrame, BottomUpRowsAreTurnedTheRightWayRound) {
    CopyScript script;
    script.yInverted = true;
    script.layout = BufferLayout{WL_SHM_FORMAT_XRGB8888, 1, 4, 4};
    ScriptedSource source(script);
    CountingMaker buffers;
    std::unique_ptr<ShmBuffer> buffer;
    ASSERT_TRUE(
        copyFrame(source, std::nullopt, false, buffers.maker(), buffer, eventsUpTo(source, 100)));
    // The copy wrote 0, 1, 2, 3 from the top of the buffer, so the reversed order can only come
    // from the driver.
    EXPECT_EQ(firstByteOfEachRow(*buffer), (std::vector<int>{3, 2, 1, 0}));
}

TEST(CopyFrame, ABufferThatFitsIsKeptAndOneThatDoesNotIsRemade) {
    CopyScript script;
    ScriptedSource source(script);
    CountingMaker buffers;
    std::unique_ptr<ShmBuffer> buffer;
    ASSERT_TRUE(
        copyFrame(source, std::nullopt, false, buffers.maker(), buffer, eventsUpTo(source, 100)));
    const ShmBuffer* firstBuffer = buffer.get();
    ASSERT_TRUE(
        copyFrame(source, std::nullopt, false, buffers.maker(), buffer, eventsUpTo(source, 100)));
    // The caller's pointer carries the buffer from one copy to the next; an equal layout must
    // leave it alone.
    EXPECT_EQ(buffer.get(), firstBuffer);
    EXPECT_EQ(buffers.made, 1);
    // The output was resized: the next copy needs a buffer of the new layout.
    script.layout = BufferLayout{WL_SHM_FORMAT_XRGB8888, 3, 3, 12};
    ASSERT_TRUE(
        copyFrame(source, std::nullopt, false, buffers.maker(), buffer, eventsUpTo(source, 100)));
    EXPECT_EQ(buffers.made, 2);
    EXPECT_EQ(buffer->layout(), script.layout);
}

struct GiveUpCase {
    const char* name;
    // Events delivered before the wait gives up.
    int events;
    // Copies the driver should have sent by the time the wait gave up.
    int copiesSent;
};

class CopyFrameGivenUp : public testing::TestWithParam<GiveUpCase> {};

// The copy is described at event 2 and finished at event 4. With one event the driver stops before
// sending anything; with three it has sent the copy at 2, but 3 - 2 is still short of the two
// events needed to finish. Both end as a successful result holding false, which callers can tell
// from a failure.
TEST_P(CopyFrameGivenUp, AStopWhileWaitingIsNoErrorAndNoFrame) {
    CopyScript script;
    script.eventsToDescribe = 2;
    script.eventsToFinish = 2;
    ScriptedSource source(script);
    CountingMaker buffers;
    std::unique_ptr<ShmBuffer> buffer;
    Result<bool> copied = copyFrame(source, std::nullopt, false, buffers.maker(), buffer,
                                    eventsUpTo(source, GetParam().events));
    ASSERT_TRUE(copied);
    EXPECT_FALSE(*copied);
    EXPECT_EQ(script.copies, GetParam().copiesSent);
}

INSTANTIATE_TEST_SUITE_P(Table, CopyFrameGivenUp,
                         testing::Values(GiveUpCase{"beforeTheLayout", 1, 0},
                                         GiveUpCase{"beforeTheCopyEnded", 3, 1}),
                         [](const testing::TestParamInfo<GiveUpCase>& info) {
                             return info.param.name;
                         });

struct FailureCase {
    const char* name;
    std::optional<std::string> layoutError;
    bool copyFails;
    // Decides the wording of a failed copy: the message names the stream's rectangle when one is
    // given, and the output otherwise.
    std::optional<Rect> region;
    // A wait that fails instead of delivering events.
    bool waitFails;
    const char* expected;
};

class CopyFrameFails : public testing::TestWithParam<FailureCase> {};

TEST_P(CopyFrameFails, WithTheReason) {
    const FailureCase& c = GetParam();
    CopyScript script;
    script.layoutError = c.layoutError;
    script.fails = c.copyFails;
    ScriptedSource source(script);
    CountingMaker buffers;
    std::unique_ptr<ShmBuffer> buffer;
    // The default script needs one event before it is described, so the driver must call the wait,
    // and its error has to come back unchanged.
    const EventWait wait =
        c.waitFails
            ? EventWait([]() -> Result<bool> { return Error::own("the compositor went away"); })
            : eventsUpTo(source, 100);
    Result<bool> copied = copyFrame(source, c.region, false, buffers.maker(), buffer, wait);
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().localizedDescription(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CopyFrameFails,
    testing::Values(FailureCase{"noBgrxLayout", "no BGRX format offered", false, std::nullopt,
                                false, "no BGRX format offered"},
                    FailureCase{"outputNotCopied", std::nullopt, true, std::nullopt, false,
                                "the compositor could not copy the output"},
                    FailureCase{"rectangleNotCopied", std::nullopt, true, Rect{0, 0, 1, 1}, false,
                                "the compositor could not copy the stream's rectangle"},
                    FailureCase{"connectionLost", std::nullopt, false, std::nullopt, true,
                                "the compositor went away"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(CopyFrame, AnUnusableLayoutMakesNoBuffer) {
    CopyScript script;
    // Four pixels of 4 bytes need 16 bytes a row, but the stride is only 8. The driver must refuse
    // this layout with an error that quotes its numbers, and before any copy is sent.
    script.layout = BufferLayout{WL_SHM_FORMAT_XRGB8888, 4, 2, 8};
    ScriptedSource source(script);
    std::unique_ptr<ShmBuffer> buffer;
    Result<bool> copied = copyFrame(source, std::nullopt, false, sharedBuffers(nullptr), buffer,
                                    eventsUpTo(source, 100));
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().localizedDescription(),
              "the compositor asked for an unusable buffer of 4x2, stride 8");
    EXPECT_EQ(script.copies, 0);
}

} // namespace
} // namespace zentu::wayland
