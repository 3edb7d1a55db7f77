// --displaylist on sway lists its outputs with their logical positions and sizes, stable ids and
// the output at (0, 0) as the primary one; a single shot without --display-id captures it.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <nlohmann/json.hpp>
#include <set>

namespace zentu::wayland_e2e {
namespace {

using Json = nlohmann::json;

class WlrootsDisplays : public WlrootsTest {};

TEST_F(WlrootsDisplays, ListMatchesSwayOutputs) {
    const std::optional<std::string> swayOutputs = session->swaymsg({"-t", "get_outputs", "-r"});
    ASSERT_TRUE(swayOutputs);
    // A disabled output (another test turns one off) is no display.
    Json outputs = Json::array();
    for (const Json& output : Json::parse(*swayOutputs)) {
        if (output.value("active", false)) {
            outputs.push_back(output);
        }
    }
    const CaptureRun run = capture({"--displaylist"});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const Json displays = Json::parse(run.out);
    ASSERT_EQ(displays.size(), outputs.size());
    std::set<std::uint32_t> ids;
    for (const Json& output : outputs) {
        const auto found = std::find_if(displays.begin(), displays.end(), [&](const Json& display) {
            return display["name"] == output["name"];
        });
        ASSERT_NE(found, displays.end()) << output["name"];
        EXPECT_EQ((*found)["x"], output["rect"]["x"]);
        EXPECT_EQ((*found)["y"], output["rect"]["y"]);
        EXPECT_EQ((*found)["w"], output["rect"]["width"]);
        EXPECT_EQ((*found)["h"], output["rect"]["height"]);
        EXPECT_EQ((*found)["primary"], output["rect"]["x"] == 0 && output["rect"]["y"] == 0);
        EXPECT_NE((*found)["id"], 0);
        ids.insert((*found)["id"].get<std::uint32_t>());
    }
    EXPECT_EQ(ids.size(), displays.size()) << "ids are not unique";
    // The same ids on the next run: they come from the outputs, not from the connection.
    const CaptureRun again = capture({"--displaylist"});
    EXPECT_EQ(again.out, run.out);
}

TEST_F(WlrootsDisplays, SingleShotCapturesThePrimaryOutput) {
    const CaptureRun run = capture({});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const std::optional<test::DecodedImage> image = test::decodePng(run.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, twoOutputs()[0].width);
    EXPECT_EQ(image->height, twoOutputs()[0].height);
}

// The server sees outputs that appear between commands: a capture request names a display the
// server never listed before. (Headless sway 1.7 keeps an output's global when it is switched off
// and cannot unplug one, so a test cannot take an output away.)
TEST_F(WlrootsDisplays, OutputAddedWhileTheServerRunsIsSeenByTheNextCommand) {
    const std::unique_ptr<test::Process> server = startServer();
    const auto captureWidth = [&](std::uint32_t id) {
        EXPECT_TRUE(server->writeStdin(std::to_string(id) + " \n"));
        const std::optional<std::string> reply = test::readReplyFrame(*server);
        std::optional<test::DecodedImage> image;
        if (reply) {
            image = test::decodePng(*reply);
        }
        EXPECT_TRUE(image) << server->stderrSoFar();
        return image ? image->width : 0;
    };
    // The server's first command lists the outputs as they are now.
    EXPECT_EQ(captureWidth(0), twoOutputs()[0].width);
    ASSERT_TRUE(session->swaymsg({"create_output"}));
    ASSERT_TRUE(session->swaymsg(
        {"output", "HEADLESS-3", "resolution", "800x600", "position", "2304", "0"}));
    const Json displays = Json::parse(capture({"--displaylist"}).out);
    const auto added = std::find_if(displays.begin(), displays.end(), [](const Json& display) {
        return display["name"] == "HEADLESS-3";
    });
    ASSERT_NE(added, displays.end());
    const std::uint32_t id = (*added)["id"].get<std::uint32_t>();
    EXPECT_EQ(captureWidth(id), 800);
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
}

} // namespace
} // namespace zentu::wayland_e2e
