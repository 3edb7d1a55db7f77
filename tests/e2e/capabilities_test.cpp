// --capabilities and the server's capabilities command on X11: one line of JSON that says what
// this X server offers, the same from both, and the reason everywhere when no server answers.

#include "tests/e2e/capture_binary.h"
#include "tests/support/reply_frames.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace zentu::e2e {
namespace {

// Both report tests look these names up in a const json, whose operator[] requires the key to
// exist, so each name must be spelled as the report spells it.
const std::vector<std::string> capabilityNames{
    "singleShot", "excludeHostWindows", "windowList",    "displayList",  "inputInjection",
    "streams",    "scrollCapture",      "windowCapture", "windowStreams"};

// One Xvfb serves the whole suite, started before its first test and ended after its last. The
// tests only read from it or capture it, so they don't depend on their order.
class CapabilityReportOnX11 : public testing::Test {
  protected:
    static void SetUpTestSuite() { xvfb = std::make_unique<test::XvfbServer>(); }
    static void TearDownTestSuite() { xvfb.reset(); }
    static inline std::unique_ptr<test::XvfbServer> xvfb;
};

TEST_F(CapabilityReportOnX11, EverythingWorksWithoutDialogOnXvfb) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const CaptureRun run = runCapture(xvfb->display(), {"--capabilities"});
    EXPECT_EQ(run.status, test::exitCode(0));
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    // The first newline must also be the last character: "{}\n" has it at index 2 with size 3. An
    // earlier newline gives a smaller index, and none at all gives npos, so both fail.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
    const nlohmann::json report = nlohmann::json::parse(run.out);
    EXPECT_EQ(report["platform"], "x11");
    EXPECT_EQ(report["backend"], "x11");
    // Xvfb has every extension the program uses.
    for (const char* extension : {"RANDR", "MIT-SHM", "XTEST", "Composite"}) {
        EXPECT_TRUE(report["versions"].contains(extension)) << extension << " " << run.out;
    }
    EXPECT_EQ(report["versions"]["XTEST"], "2.2");
    for (const std::string& name : capabilityNames) {
        const nlohmann::json& entry = report["capabilities"][name];
        EXPECT_EQ(entry["works"], true) << name;
        EXPECT_EQ(entry["needsDialog"], false) << name;
        EXPECT_EQ(entry["grantRemembered"], false) << name;
    }
}

TEST_F(CapabilityReportOnX11, ServerCommandAnswersTheSameLineAndTheServerGoesOn) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const CaptureRun option = runCapture(xvfb->display(), {"--capabilities"});
    // Two commands go in on stdin, and the second shows that the server still reads and answers
    // after a capabilities command.
    const CaptureRun server = runCapture(xvfb->display(), {"--server"}, "capabilities\n0 8 8\n");
    const std::optional<std::vector<std::string>> replies = test::splitReplyFrames(server.out);
    ASSERT_TRUE(replies);
    ASSERT_EQ(replies->size(), 2u);
    // The framed reply carries the JSON without a newline while the option prints one, so it is
    // added before comparing. The two texts come from separate processes, so the report must not
    // hold anything that changes from run to run.
    EXPECT_EQ((*replies)[0] + "\n", option.out);
    // A PNG starts with the byte 0x89 and then the letters "PNG", hence the three characters from
    // index 1.
    EXPECT_EQ((*replies)[1].substr(1, 3), "PNG");
}

TEST_F(CapabilityReportOnX11, NothingWorksWithTheReasonWhenNoServerAnswers) {
    ZENTU_REQUIRE_CAPTURE_BINARY();
    const CaptureRun run = runCapture(test::unservedDisplay(), {"--capabilities"});
    // A display that can't be opened is still an answer and not a failure: the exit status stays 0
    // and the JSON carries the reason.
    EXPECT_EQ(run.status, test::exitCode(0));
    const nlohmann::json report = nlohmann::json::parse(run.out);
    // With no server to ask, versions is still there as an empty object, so a reader can look into
    // it without first checking for null.
    EXPECT_EQ(report["versions"], nlohmann::json::object());
    for (const std::string& name : capabilityNames) {
        const nlohmann::json& entry = report["capabilities"][name];
        EXPECT_EQ(entry["works"], false) << name;
        // The same text stands in every entry, so a reader who looks at a single capability still
        // learns why it doesn't work.
        EXPECT_EQ(entry["reason"],
                  "cannot open X display (is DISPLAY set and the X server running?)")
            << name;
    }
}

} // namespace
} // namespace zentu::e2e
