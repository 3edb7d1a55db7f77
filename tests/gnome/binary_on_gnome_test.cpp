// The real binary on a private headless mutter with the portal, one run at a time: the Wayland
// platform picks the portal backend (no wlroots globals there), the first capture is granted
// through the dialog and later runs start from the saved token; a refusal fails the run with the
// desktop's reason; a spoiled token file means asking again.

#include "capture/wayland/portal/portal_capture.h"
#include "capture/wayland/portal/restore_token_store.h"
#include "tests/gnome/binary_on_gnome.h"
#include "tests/support/decoded_image.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST_F(BinaryOnGnome, ScreenshotAsksOnceThenRestoresFromTheToken) {
    {
        std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
        const BinaryRun first = run({});
        ASSERT_EQ(first.status, exitCode(0)) << first.err;
        ASSERT_TRUE(answered.get());
        const std::optional<DecodedImage> image = decodePng(first.out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, gnomeMonitorWidth);
        EXPECT_EQ(image->height, gnomeMonitorHeight);
    }
    std::future<bool> dialogShown = answerDialog([](ShareDialog& d) { return d.appears(3000ms); });
    const BinaryRun second = run({});
    ASSERT_EQ(second.status, exitCode(0)) << second.err;
    EXPECT_FALSE(dialogShown.get());
    EXPECT_TRUE(decodePng(second.out));
}

TEST_F(BinaryOnGnome, RefusedDialogFailsTheRunWithTheReason) {
    std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.cancel(); });
    const BinaryRun refused = run({});
    ASSERT_TRUE(answered.get());
    EXPECT_EQ(refused.status, exitCode(1));
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("zentu-capture: the desktop did not grant screen capture (the "
                               "user refused)\n"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(tokenFile()));
}

TEST_F(BinaryOnGnome, ScreenshotShowsTheWindowWhereMutterPlacedItAndTheDesktopElsewhere) {
    grantScreenCast();
    ASSERT_FALSE(HasFailure());
    constexpr std::uint32_t green = 0x30A050;
    const ShownWindow window = openWindow(green, 400, 300);
    ASSERT_FALSE(HasFailure());
    // What mutter's own stream shows now: the window on the desktop's background.
    Result<ImageRef> screen = remote_->consumer().newestFrame(patience);
    ASSERT_TRUE(screen);

    const BinaryRun shot = run({});
    ASSERT_EQ(shot.status, exitCode(0)) << shot.err;
    const std::optional<DecodedImage> image = decodePng(shot.out);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, gnomeMonitorWidth);
    ASSERT_EQ(image->height, gnomeMonitorHeight);
    const ScreenArea& area = window.area;
    SCOPED_TRACE("window at " + std::to_string(area.x) + "," + std::to_string(area.y));
    // The window, to its edges.
    const int right = area.x + area.width - 1;
    const int bottom = area.y + area.height - 1;
    for (const auto& [x, y] : {std::pair{area.centreX(), area.centreY()},
                               {area.x, area.y},
                               {right, area.y},
                               {area.x, bottom},
                               {right, bottom}}) {
        EXPECT_EQ(image->at(x, y), Rgb::fromHex(green)) << x << "," << y;
    }
    // Everywhere else (a grid over the screen), what the desktop shows there.
    int background = 0;
    for (int y = 4; y < gnomeMonitorHeight; y += 16) {
        for (int x = 4; x < gnomeMonitorWidth; x += 16) {
            if (area.contains(x, y)) {
                continue;
            }
            ++background;
            // Within two levels: newer mutter manages colour, and its screenshot and its cast
            // of the desktop's backdrop may round a level apart (seen on mutter 48).
            ASSERT_TRUE(near(image->at(x, y), Rgb::fromHex(pixelAt(**screen, x, y)), 2))
                << x << "," << y << ": " << std::hex << pixelAt(**screen, x, y);
            ASSERT_NE(image->at(x, y), Rgb::fromHex(green)) << x << "," << y;
        }
    }
    EXPECT_GT(background, 2000);
}

struct TokenFileCase {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    // Runs the binary without root's power to read any file (empty when not root).
    bool withoutFileOverride = false;
};

void PrintTo(const TokenFileCase& c, std::ostream* out) {
    *out << c.name;
}

class SpoiledTokenFile : public BinaryOnGnome,
                         public ::testing::WithParamInterface<TokenFileCase> {};

TEST_P(SpoiledTokenFile, AsksAgainAndSavesAFreshTokenPrivately) {
    grantScreenCast();
    ASSERT_FALSE(HasFailure());
    const std::string granted = tokenOnDisk();
    GetParam().spoil(tokenFile());
    // As root, a mode of 000 bars nobody; without the capabilities that let root read and
    // search anything, the file's owner bits hold for root too.
    std::vector<std::string> launcher;
    if (GetParam().withoutFileOverride && ::geteuid() == 0) {
        launcher = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    }
    std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
    const BinaryRun again = run({}, launcher);
    EXPECT_TRUE(answered.get()) << "the dialog was not asked again";
    ASSERT_EQ(again.status, exitCode(0)) << again.err;
    EXPECT_TRUE(decodePng(again.out));
    const std::string fresh = tokenOnDisk();
    EXPECT_TRUE(portal::isPlausibleToken(fresh)) << fresh;
    EXPECT_NE(fresh, granted);
    EXPECT_EQ(modeOf(tokenFile()), 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpoiledTokenFile,
    ::testing::Values(TokenFileCase{"corrupt",
                                    [](const fs::path& file) {
                                        std::ofstream(file, std::ios::binary | std::ios::trunc)
                                            << std::string("\x01\xfe\x00garbage\n\n", 12);
                                    }},
                      TokenFileCase{"unreadable",
                                    [](const fs::path& file) { ::chmod(file.c_str(), 0); }, true}),
    [](const ::testing::TestParamInfo<TokenFileCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(BinaryOnGnome, WindowListIsEmptyAndSaysWhy) {
    const BinaryRun list = run({"--windowlist"});
    ASSERT_EQ(list.status, exitCode(0));
    EXPECT_EQ(list.out, "[]\n");
    EXPECT_NE(list.err.find("this desktop shows its window list only to its own portal "
                            "backends: there are no windows to list"),
              std::string::npos)
        << list.err;
}

// No window can be named by an id here: the error says so and what to do instead, and no PNG
// (of whatever covers the window) comes out. No dialog is asked for.
TEST_F(BinaryOnGnome, WindowByIdIsRefusedWithTheWayThatWorks) {
    const BinaryRun shot = run({"--window-id", "1"});
    EXPECT_EQ(shot.status, exitCode(1));
    EXPECT_EQ(shot.out, "");
    EXPECT_EQ(shot.err, "zentu-capture: this desktop names no window to other programs, so no "
                        "window can be captured by an id; the portal's window pick, where the "
                        "user chooses the window in the desktop's dialog, is the one way, or "
                        "capture the window's rectangle with --region or regioncapture\n");
    // Nor streamed: the start is answered ok, as every stream start is, and fails with the
    // reason instead of streaming the display.
    const std::unique_ptr<Process> server = start({"--server"});
    EXPECT_EQ(command(*server, "windowstreamstart 1 100 100"), std::string("\x01"));
    server->closeStdin();
    (void)server->readStdoutToEnd();
    EXPECT_EQ(server->waitExit(), exitCode(0));
    EXPECT_NE(server->stderrSoFar().find(
                  "zentu-capture: windowstreamstart failed: this desktop names no window to other "
                  "programs, so no window can be streamed by an id"),
              std::string::npos)
        << server->stderrSoFar();
}

// A scrolling capture by id is refused with the window capture's reason, nothing scrolled.
TEST_F(BinaryOnGnome, ScrollingCaptureByIdIsRefusedAsTheWindowCaptureIs) {
    const BinaryRun capture = run({"--scroll-capture", "--window-id", "1"});
    EXPECT_EQ(capture.status, exitCode(1));
    EXPECT_EQ(capture.out, "");
    EXPECT_EQ(capture.err, "zentu-capture: this desktop names no window to other programs, so no "
                           "window can be captured by an id; the portal's window pick, where the "
                           "user chooses the window in the desktop's dialog, is the one way, or "
                           "capture the window's rectangle with --region or regioncapture\n");
}

TEST_F(BinaryOnGnome, InputIsNotTrustedWithoutAGrant) {
    const BinaryRun check = run({"--check-accessibility"});
    EXPECT_EQ(check.status, exitCode(0));
    EXPECT_EQ(check.out, "not-trusted\n") << check.err;
}

// The capability report asks the portal nothing that shows a dialog: before a grant it says the
// screen needs one; after the grant it says the grant is remembered.
TEST_F(BinaryOnGnome, CapabilityReportShowsNoDialogAndTellsTheRememberedGrant) {
    const auto report = [] {
        const BinaryRun run = BinaryOnGnome::run({"--capabilities"});
        EXPECT_EQ(run.status, exitCode(0)) << run.err;
        // Kept in the test's XML output (--gtest_output), for the documentation's examples.
        RecordProperty("report", run.out);
        return nlohmann::json::parse(run.out);
    };
    std::future<bool> dialogShown = answerDialog([](ShareDialog& d) { return d.appears(3000ms); });
    const nlohmann::json before = report();
    EXPECT_FALSE(dialogShown.get()) << "the report showed a dialog";
    EXPECT_EQ(before["platform"], "wayland");
    EXPECT_EQ(before["backend"], "gnome portal");
    for (const char* interface :
         {"org.freedesktop.portal.ScreenCast", "org.freedesktop.portal.RemoteDesktop"}) {
        ASSERT_TRUE(before["versions"].contains(interface)) << before;
        EXPECT_GE(std::stoi(before["versions"][interface].get<std::string>()), 1) << interface;
    }
    const nlohmann::json& asked = before["capabilities"];
    for (const char* name : {"singleShot", "streams", "inputInjection", "scrollCapture"}) {
        EXPECT_EQ(asked[name]["works"], true) << name << " " << asked;
        EXPECT_EQ(asked[name]["needsDialog"], true) << name;
        EXPECT_EQ(asked[name]["grantRemembered"], false) << name;
    }
    EXPECT_EQ(asked["displayList"]["works"], true);
    EXPECT_EQ(asked["displayList"]["needsDialog"], false);
    EXPECT_EQ(asked["windowList"]["works"], false);
    EXPECT_EQ(asked["excludeHostWindows"]["works"], false);

    grantScreenCast();
    ASSERT_FALSE(HasFailure());
    const nlohmann::json after = report();
    const nlohmann::json& granted = after["capabilities"];
    EXPECT_EQ(granted["singleShot"]["needsDialog"], false) << granted;
    EXPECT_EQ(granted["singleShot"]["grantRemembered"], true);
    EXPECT_EQ(granted["streams"]["grantRemembered"], true);
}

TEST_F(BinaryOnGnome, GrantOfAnEarlierVersionThatMayLackThePointerIsNotTrustedAndGoes) {
    // Earlier versions kept any RemoteDesktop grant here, with or without the pointer.
    const fs::path legacy =
        fs::path(desktop_->tokenDirectory()) / portal::unverifiedRemoteDesktopTokenName;
    fs::create_directories(legacy.parent_path());
    std::ofstream(legacy) << "5f0c7e1a-5b1e-4a7f-9c3d-2e8b6a4d1f00\n";
    const BinaryRun check = run({"--check-accessibility"});
    EXPECT_EQ(check.out, "not-trusted\n") << check.err;
    EXPECT_FALSE(fs::exists(legacy));
}

} // namespace
} // namespace zentu::test
