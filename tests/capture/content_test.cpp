/*
 * Covers how a capture finds its target and opens its stream. A point leads to the frontmost
 * window that counts, and an id leads to a display, by strict match or with a fallback. A display
 * and a region become stream settings, and openStream then creates the stream, adds the output and
 * starts it, handing back the error of a step that fails. A fake platform with scripted failures
 * takes the place of a real one.
 */
#include "capture/content.h"
#include "capture/fake/fake_platform.h"
#include "capture/region_stream.h"

#include <gtest/gtest.h>

namespace zentu {
namespace {

const Application editor{"Editor", "editor"};
const Application host{"Zentu", "com.zentu.app"};

// Covers x from 100 up to 500 and y from 100 up to 400 on its screen, so the point 150, 150 used
// by the table lies inside.
Window placed(std::uint32_t id, int layer, std::optional<Application> app = editor,
              bool onScreen = true, int screen = 0) {
    return Window{id, screen, std::move(app), "w", 100, 100, 400, 300, layer, onScreen};
}

struct WindowAtCase {
    const char* name;
    // Back to front, over a plain editor window (id 1) on layer 0 that holds the point.
    std::vector<Window> above;
    // 2 when the window in front counts, 1 when the search looks past it to the editor.
    std::uint32_t expected;
};

class FrontmostWindowAt : public testing::TestWithParam<WindowAtCase> {};

TEST_P(FrontmostWindowAt, TakesTheFrontmostApplicationWindowOfAnotherApplication) {
    ShareableContent content;
    content.windows = {placed(1, 0)};
    // The list runs from back to front, so the added windows must go after the editor window to
    // lie over it.
    content.windows.insert(content.windows.end(), GetParam().above.begin(), GetParam().above.end());
    const Window* found = frontmostWindowAt(content, 0, 150, 150);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, GetParam().expected);
}

// Layers 0, 3 and 5 count as application windows; 6, 20, 101 and -1 are passed over. A window with
// no known application still counts, unlike in the window list.
INSTANTIATE_TEST_SUITE_P(
    Table, FrontmostWindowAt,
    testing::Values(WindowAtCase{"alone", {}, 1}, WindowAtCase{"normalInFront", {placed(2, 0)}, 2},
                    WindowAtCase{"keptAbove", {placed(2, 3)}, 2},
                    WindowAtCase{"topApplicationLayer", {placed(2, 5)}, 2},
                    // Docks, menus, notifications and tooltips float over the content.
                    WindowAtCase{"layerSix", {placed(2, 6)}, 1},
                    WindowAtCase{"dock", {placed(2, 20)}, 1},
                    WindowAtCase{"popupMenu", {placed(2, 101)}, 1},
                    WindowAtCase{"desktopInFront", {placed(2, -1)}, 1},
                    WindowAtCase{"hostsOwn", {placed(2, 0, host)}, 1},
                    WindowAtCase{"offScreen", {placed(2, 0, editor, false)}, 1},
                    WindowAtCase{"otherScreen", {placed(2, 0, editor, true, 1)}, 1},
                    WindowAtCase{"withoutApplication", {placed(2, 0, std::nullopt)}, 2}),
    [](const testing::TestParamInfo<WindowAtCase>& info) { return info.param.name; });

TEST(FrontmostWindowAt, NoneOutsideEveryWindowAndOnTheFarEdges) {
    ShareableContent content;
    content.windows = {placed(1, 0)};
    EXPECT_EQ(frontmostWindowAt(content, 0, 50, 50), nullptr);
    // The right and bottom edges belong to the neighbours.
    EXPECT_EQ(frontmostWindowAt(content, 0, 500, 150), nullptr);
    // 100 + 300 = 400 is the first row below the window, while its corner at 100, 100 belongs to
    // it.
    EXPECT_EQ(frontmostWindowAt(content, 0, 150, 400), nullptr);
    EXPECT_NE(frontmostWindowAt(content, 0, 100, 100), nullptr);
}

TEST(DisplayWithId, ExactIdOrTheOneText) {
    const std::vector<Display> displays = {Display{7, "left", 0, 0, 0, 800, 600, true},
                                           Display{9, "right", 0, 800, 0, 800, 600, false}};
    Result<const Display*> right = displayWithId(displays, 9);
    ASSERT_TRUE(right);
    EXPECT_EQ((*right)->name, "right");
    // No fall back to the first display, unlike displayOrFirst.
    Result<const Display*> missing = displayWithId(displays, 4294967295u);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().localizedDescription(), "no display found for id 4294967295");
    // Neither display has id 3, so the lenient lookup gives the first, id 7.
    EXPECT_EQ(displayOrFirst(displays, 3)->id, 7u);
}

// The host is left out as an application here, and Zentu Agent stays in the picture. A display
// screenshot works on single windows and leaves out Zentu Agent's too, so the two rules must not
// be taken for one.
TEST(RegionStream, SettingsLeaveOutTheHostsApplicationsOnly) {
    ShareableContent content;
    content.applications = {editor, host, Application{"Zentu Agent", "agent"}};
    const Display display{3, "d", 0, 10, 20, 800, 600, true};
    // A region of 300 by 200 at 1.5, 2, scaled down by half to 150 by 100. The origin is relative
    // to the display: its own 10, 20 is not added, and the fraction is kept.
    const StreamSettings settings =
        regionStreamSettings(content, display, StreamRegion{1.5, 2, 300, 200, 150, 100});
    EXPECT_EQ(settings.display.id, 3u);
    ASSERT_EQ(settings.excludedApplications.size(), 1u);
    EXPECT_EQ(settings.excludedApplications[0], host);
    EXPECT_EQ(settings.sourceX, 1.5);
    EXPECT_EQ(settings.sourceWidth, 300);
    EXPECT_EQ(settings.width, 150);
    EXPECT_EQ(settings.height, 100);
    EXPECT_DOUBLE_EQ(settings.minimumFrameIntervalSeconds, 1.0 / 60.0);
}

// Receives nothing; only its identity matters.
class NullOutput final : public StreamOutput {
  public:
    void didOutputFrame(ImageRef) override {}
    void didStopWithError(const Error&) override {}
};

struct OpenCase {
    const char* name;
    std::optional<Error> createError, addError, startError;
    // Null when the stream must open.
    const char* expected;
};

class OpenStream : public testing::TestWithParam<OpenCase> {};

// At most one step fails per row, so the text tells which step's error came through, and that it
// came through unchanged.
TEST_P(OpenStream, EachStepsFailureIsTheAnswer) {
    fake::FakePlatform platform;
    platform.createStreamError = GetParam().createError;
    platform.streamScript.addOutputError = GetParam().addError;
    platform.streamScript.startError = GetParam().startError;
    Result<std::shared_ptr<LiveStream>> stream =
        openStream(platform,
                   regionStreamSettings(platform.content, Display{1, "d", 0, 0, 0, 800, 600, true},
                                        StreamRegion{0, 0, 100, 100, 100, 100}),
                   std::make_shared<NullOutput>());
    if (GetParam().expected == nullptr) {
        EXPECT_TRUE(stream);
        return;
    }
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().localizedDescription(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenStream,
    testing::Values(OpenCase{"started", {}, {}, {}, nullptr},
                    OpenCase{"notCreated", Error::own("no stream"), {}, {}, "no stream"},
                    OpenCase{"outputRefused", {}, Error::own("no output"), {}, "no output"},
                    OpenCase{"notStarted", {}, {}, Error::own("no start"), "no start"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

} // namespace
} // namespace zentu
