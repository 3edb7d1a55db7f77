// The real binary on a private headless mutter with the portal: the Wayland platform picks the
// portal backend (no wlroots globals there), the first capture is granted through the dialog and
// later runs start from the saved token.

#include "tests/gnome/gnome_session.h"
#include "tests/gnome/mutter_remote.h"
#include "tests/support/decoded_image.h"

#include <future>
#include <gtest/gtest.h>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;

constexpr int monitorWidth = 1280;
constexpr int monitorHeight = 720;

class BinaryOnGnome : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { desktop_ = new GnomeSession(monitorWidth, monitorHeight); }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }

    static Process run(std::vector<std::string> arguments) {
        ProcessOptions options;
        options.argv = {ZENTU_CAPTURE_BINARY};
        options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
        options.environment = desktop_->environment();
        options.stdinMode = StreamMode::discard;
        return Process(options);
    }

    static GnomeSession* desktop_;
};
GnomeSession* BinaryOnGnome::desktop_ = nullptr;

TEST_F(BinaryOnGnome, ScreenshotAsksOnceThenRestoresFromTheToken) {
    MutterRemote remote;
    ShareDialog dialog(remote, monitorWidth, monitorHeight);
    {
        auto answering = std::async(std::launch::async, [&] { return dialog.shareMonitor(); });
        Process first = run({});
        const std::string png = first.readStdoutToEnd(90s);
        ASSERT_EQ(first.waitExit(), exitCode(0)) << first.stderrSoFar();
        ASSERT_TRUE(answering.get());
        const std::optional<DecodedImage> image = decodePng(png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, monitorWidth);
        EXPECT_EQ(image->height, monitorHeight);
    }
    auto dialogShown = std::async(std::launch::async, [&] { return dialog.appears(3000ms); });
    Process second = run({});
    const std::string png = second.readStdoutToEnd(90s);
    ASSERT_EQ(second.waitExit(), exitCode(0)) << second.stderrSoFar();
    EXPECT_FALSE(dialogShown.get());
    EXPECT_TRUE(decodePng(png));
}

TEST_F(BinaryOnGnome, WindowListIsEmptyAndSaysWhy) {
    Process list = run({"--windowlist"});
    const std::string out = list.readStdoutToEnd();
    ASSERT_EQ(list.waitExit(), exitCode(0));
    EXPECT_EQ(out, "[]\n");
    EXPECT_NE(list.stderrSoFar().find("GNOME shows its window list only to its own portal "
                                      "backends: there are no windows to list"),
              std::string::npos)
        << list.stderrSoFar();
}

TEST_F(BinaryOnGnome, InputIsNotTrustedWithoutAGrant) {
    Process check = run({"--check-accessibility"});
    const std::string out = check.readStdoutToEnd();
    check.waitExit();
    EXPECT_NE(out.find("not-trusted"), std::string::npos) << out << check.stderrSoFar();
}

} // namespace
} // namespace zentu::test
