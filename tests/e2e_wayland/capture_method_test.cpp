// Which copy method the single shot and the stream use on the running sway, seen in libwayland's
// own trace of the requests (WAYLAND_DEBUG=client): ext-image-copy-capture where the compositor
// offers it with output sources, screencopy where it does not, and never both. And that a
// single shot holds the same pixels as grim's shot of the same output.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <filesystem>
#include <nlohmann/json.hpp>

namespace zentu::wayland_e2e {
namespace {

using Json = nlohmann::json;

// What a trace shows of the copy methods.
struct MethodsSeen {
    bool imageCopyOffered = false;
    bool imageCopyBound = false;
    bool imageCopyCaptured = false;
    bool screencopyBound = false;
    bool screencopyCaptured = false;
};

bool hasLine(const std::string& trace, std::string_view a, std::string_view b) {
    std::size_t start = 0;
    while (start < trace.size()) {
        std::size_t end = trace.find('\n', start);
        end = end == std::string::npos ? trace.size() : end;
        const std::string_view line(trace.data() + start, end - start);
        if (line.find(a) != std::string_view::npos && line.find(b) != std::string_view::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

MethodsSeen methodsIn(const std::string& trace) {
    MethodsSeen seen;
    // Events the client receives have no arrow; the requests it sends carry " -> ". Objects are
    // named interface@id before libwayland 1.26 and interface#id from it.
    seen.imageCopyOffered =
        hasLine(trace, ".global(", "\"ext_image_copy_capture_manager_v1\"") &&
        hasLine(trace, ".global(", "\"ext_output_image_capture_source_manager_v1\"");
    seen.imageCopyBound = hasLine(trace, "-> wl_registry", "\"ext_image_copy_capture_manager_v1\"");
    seen.imageCopyCaptured = hasLine(trace, "-> ext_image_copy_capture_frame_v1", ".capture()");
    seen.screencopyBound = hasLine(trace, "-> wl_registry", "\"zwlr_screencopy_manager_v1\"");
    seen.screencopyCaptured = hasLine(trace, "-> zwlr_screencopy_manager_v1", ".capture_output");
    return seen;
}

// The offered method is the one bound and used, and the other is not even bound.
void expectOneMethod(const MethodsSeen& seen, const std::string& what) {
    if (seen.imageCopyOffered) {
        EXPECT_TRUE(seen.imageCopyBound) << what;
        EXPECT_TRUE(seen.imageCopyCaptured) << what;
        EXPECT_FALSE(seen.screencopyBound) << what;
    } else {
        EXPECT_TRUE(seen.screencopyBound) << what;
        EXPECT_TRUE(seen.screencopyCaptured) << what;
        EXPECT_FALSE(seen.imageCopyBound) << what;
    }
}

class WlrootsCaptureMethod : public WlrootsTest {
  protected:
    test::ProcessOptions traced() {
        test::ProcessOptions options;
        options.environment["WAYLAND_DEBUG"] = "client";
        return options;
    }
    std::string firstDisplayId() {
        return std::to_string(
            Json::parse(capture({"--displaylist"}).out)[0]["id"].get<std::uint32_t>());
    }
};

TEST_F(WlrootsCaptureMethod, SingleShotAndStreamCopyWithTheMethodOffered) {
    const OutputLayout& first = twoOutputs()[0];
    const auto window = openWindow(first.name, {"--quadrants"}, first.width, first.height);
    const std::string id = firstDisplayId();

    const std::unique_ptr<test::Process> shot =
        session->start(session->captureBinary(), {"--display-id", id}, traced());
    shot->closeStdin();
    const std::string png = shot->readStdoutToEnd();
    EXPECT_EQ(shot->waitExit(), test::exitCode(0)) << shot->stderrSoFar();
    EXPECT_TRUE(test::decodePng(png)) << shot->stderrSoFar();
    const MethodsSeen shotSeen = methodsIn(shot->stderrSoFar());
    expectOneMethod(shotSeen, "single shot");

    // The stream copies on a connection of its own, in its own thread.
    const std::unique_ptr<test::Process> server =
        session->start(session->captureBinary(), {"--server"}, traced());
    const auto command = [&](const std::string& line) {
        EXPECT_TRUE(server->writeStdin(line + "\n"));
        return test::readReplyFrame(*server).value_or("");
    };
    EXPECT_TRUE(test::isOkReply(command("streamstart " + id + " 100 100 400 300 400 300")));
    EXPECT_FALSE(command("streamframe").empty());
    EXPECT_TRUE(test::isOkReply(command("streamstop")));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), test::exitCode(0));
    const MethodsSeen streamSeen = methodsIn(server->stderrSoFar());
    EXPECT_EQ(streamSeen.imageCopyOffered, shotSeen.imageCopyOffered);
    expectOneMethod(streamSeen, "stream");
}

TEST_F(WlrootsCaptureMethod, SingleShotHoldsGrimsPixels) {
    const char* grim = "/usr/bin/grim";
    if (!std::filesystem::exists(grim)) {
        GTEST_SKIP() << "grim is not installed";
    }
    const OutputLayout& first = twoOutputs()[0];
    const auto window = openWindow(first.name, {"--quadrants"}, first.width, first.height);
    const CaptureRun ours = capture({"--display-id", firstDisplayId()});
    ASSERT_EQ(ours.status, test::exitCode(0)) << ours.err;
    const std::optional<std::string> theirs = session->run(grim, {"-o", first.name, "-"});
    ASSERT_TRUE(theirs);
    std::string why;
    const std::optional<test::DecodedImage> ourImage = test::decodePng(ours.out, &why);
    ASSERT_TRUE(ourImage) << why;
    const std::optional<test::DecodedImage> grimImage = test::decodePng(*theirs, &why);
    ASSERT_TRUE(grimImage) << why;
    ASSERT_EQ(ourImage->width, grimImage->width);
    ASSERT_EQ(ourImage->height, grimImage->height);
    EXPECT_TRUE(ourImage->rgba == grimImage->rgba)
        << "the shot differs from grim's shot of " << first.name;
}

} // namespace
} // namespace zentu::wayland_e2e
