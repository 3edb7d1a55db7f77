// Real RandR monitors: Xorg with the dummy driver and two outputs of different sizes side by side,
// each a monitor of its own (Xvfb cannot make these: it keeps one output). The display list names
// each display after its output, at its place, at scale 1 with its own pixel size, the first
// output primary; a single shot of each display is exactly what the server holds in that
// monitor's rectangle of the root.

#include "tests/e2e/capture_binary.h"
#include "tests/support/decoded_image.h"
#include "tests/support/randr_monitors.h"
#include "tests/support/test_window.h"
#include "tests/support/x_connection.h"
#include "tests/support/xorg_dummy_server.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zentu::e2e {
namespace {

using nlohmann::json;

// The second output is shorter than the first: part of the root lies on no monitor.
const std::vector<test::OutputPlacement> outputs = {{"DUMMY0", 1920, 1080, 0, 0},
                                                    {"DUMMY1", 1280, 1024, 1920, 0}};

// The entry of the display list named `name`; an empty object when none is.
json displayNamed(const json& list, const std::string& name) {
    for (const json& entry : list) {
        if (entry.value("name", "") == name) {
            return entry;
        }
    }
    return json::object();
}

TEST(RandrOutputsOnXorg, EachOutputIsADisplayOfItsOwnPixelsShotExactly) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    test::XorgDummyServer xorg;
    ASSERT_EQ(test::placeOutputs(xorg.display(), outputs), "");
    // A gradient over the whole root and a patterned window across the outputs' seam: an offset,
    // a crop or a scaled copy would show.
    ASSERT_EQ(test::runWithDisplay(xorg.display(), {"hsetroot", "-add", "#204060", "-add",
                                                    "#C0D0A0", "-gradient", "30"}),
              0);
    const test::TestWindow window(xorg.display(), {"--geometry", "400x300+1720+400", "--pattern"});
    test::XConnection connection(xorg.display());

    const CaptureRun list = runCapture(xorg.display(), {"--displaylist"});
    ASSERT_EQ(list.status, test::exitCode(0)) << list.err;
    const json displays = json::parse(list.out, nullptr, false);
    ASSERT_TRUE(displays.is_array() && displays.size() == outputs.size()) << list.out;
    for (const test::OutputPlacement& output : outputs) {
        SCOPED_TRACE(output.name);
        const json display = displayNamed(displays, output.name);
        ASSERT_FALSE(display.empty()) << list.out;
        EXPECT_EQ(display["x"], output.x);
        EXPECT_EQ(display["y"], output.y);
        EXPECT_EQ(display["w"], output.width);
        EXPECT_EQ(display["h"], output.height);
        EXPECT_EQ(display["primary"], &output == &outputs.front());
        EXPECT_EQ(display["scale"], 1.0);
        EXPECT_EQ(display["uiScale"], 1.0);
        EXPECT_EQ(display["pw"], output.width);
        EXPECT_EQ(display["ph"], output.height);

        const std::string id = std::to_string(display["id"].get<std::uint64_t>());
        for (const auto& arguments : {std::vector<std::string>{"--display-id", id},
                                      {"--display-id", id, "--pixels", "native"}}) {
            const CaptureRun shot = runCapture(xorg.display(), arguments);
            ASSERT_EQ(shot.status, test::exitCode(0)) << shot.err;
            const std::optional<test::DecodedImage> image = test::decodePng(shot.out);
            ASSERT_TRUE(image);
            const std::optional<test::DecodedImage> server =
                connection.rootPicture({output.x, output.y, output.width, output.height});
            ASSERT_TRUE(server);
            EXPECT_EQ(test::pixelDifferences(*image, *server), "") << arguments.back();
        }
    }
}

} // namespace
} // namespace zentu::e2e
