// The real binary on a private headless KWin with two outputs. Without the .desktop file it
// falls back to the portal path and says how to authorise it; with the file every mode works
// through KWin's own interfaces, with no dialog.

#include "tests/gnome/bus_names.h"
#include "tests/kde/binary_on_kwin.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/row_comparison.h"
#include "tests/xclient/page_image.h"
#include "tests/xclient/page_model.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t green = 0x30A050;
constexpr std::uint32_t orange = 0xE08020;
constexpr std::uint32_t blue = 0x2050C0;

// Checked first: a fresh session has no .desktop file for the binary.
TEST_F(BinaryOnKWin, UnauthorisedSaysOnceHowToAuthoriseAndIsNotTrusted) {
    authorised(false);
    const KWinRun check = run({"--check-accessibility"});
    EXPECT_EQ(check.status, exitCode(0));
    EXPECT_EQ(check.out, "not-trusted\n");
    const std::string exe = std::filesystem::canonical(ZENTU_CAPTURE_BINARY).string();
    const std::string advice = "zentu-capture: KWin has not authorised this program for its "
                               "screenshot, window and input interfaces, so the desktop portal "
                               "serves it, asking the user: a .desktop file in "
                               "~/.local/share/applications or /usr/share/applications with "
                               "Exec=" +
                               exe + ", ";
    const std::size_t at = check.err.find(advice);
    EXPECT_NE(at, std::string::npos) << check.err;
    EXPECT_EQ(check.err.find(advice, at + 1), std::string::npos) << "said more than once";

    const KWinRun list = run({"--windowlist"});
    EXPECT_EQ(list.out, "[]\n");
    EXPECT_NE(list.err.find("zentu-capture: KWin lists its windows only to programs it has "
                            "authorised: there are no windows to list\n"),
              std::string::npos)
        << list.err;
}

TEST_F(BinaryOnKWin, DisplayListShowsBothOutputsSideBySide) {
    const KWinRun list = run({"--displaylist"});
    ASSERT_EQ(list.status, exitCode(0)) << list.err;
    const nlohmann::json displays = nlohmann::json::parse(list.out, nullptr, false);
    ASSERT_TRUE(displays.is_array()) << list.out;
    ASSERT_EQ(displays.size(), 2u) << list.out;
    EXPECT_EQ(displays[0]["x"], 0);
    EXPECT_EQ(displays[1]["x"], kdeOutputWidth);
    for (const nlohmann::json& display : displays) {
        EXPECT_EQ(display["w"], kdeOutputWidth);
        EXPECT_EQ(display["h"], kdeOutputHeight);
    }
}

TEST_F(BinaryOnKWin, AuthorisedInputIsTrusted) {
    authorised(true);
    const KWinRun check = run({"--check-accessibility"});
    EXPECT_EQ(check.out, "trusted\n");
    EXPECT_EQ(check.err, "");
}

// The capability report before and after KWin authorises the binary: the portal's path with its
// dialogs, then KWin's own interfaces with none.
TEST_F(BinaryOnKWin, CapabilityReportFollowsTheAuthorisation) {
    const auto report = [](const char* state) {
        const KWinRun run = BinaryOnKWin::run({"--capabilities"});
        EXPECT_EQ(run.status, exitCode(0)) << run.err;
        // At most the one line of advice on the portal path: a report asks the portal for no
        // session, so no grant, refusal or dialog wait has anything to say.
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Kept in the test's XML output (--gtest_output), for the documentation's examples.
        RecordProperty(state, run.out);
        return nlohmann::json::parse(run.out);
    };
    // KWin 5 names its outputs through kde_output_device_v2, KWin 6 through the registry.
    const auto hasKWinOutputs = [](const nlohmann::json& versions) {
        return versions.contains("kde_output_device_v2") ||
               versions.contains("kde_output_device_registry_v2");
    };
    authorised(false);
    const nlohmann::json portal = report("unauthorised");
    EXPECT_EQ(portal["platform"], "wayland");
    EXPECT_EQ(portal["backend"], "kwin via portal");
    EXPECT_TRUE(hasKWinOutputs(portal["versions"])) << portal;
    EXPECT_FALSE(portal["versions"].contains("org_kde_kwin_fake_input")) << portal;
    EXPECT_TRUE(portal["versions"].contains("org.freedesktop.portal.ScreenCast")) << portal;
    EXPECT_EQ(portal["capabilities"]["singleShot"]["needsDialog"], true) << portal;
    EXPECT_EQ(portal["capabilities"]["windowList"]["works"], false);

    authorised(true);
    const nlohmann::json own = report("authorised");
    EXPECT_EQ(own["backend"], "kwin");
    EXPECT_TRUE(hasKWinOutputs(own["versions"])) << own;
    for (const char* global : {"org_kde_kwin_fake_input", "org_kde_plasma_window_management",
                               "zkde_screencast_unstable_v1"}) {
        EXPECT_TRUE(own["versions"].contains(global)) << global << " " << own;
    }
    // KWin 5.27 offers version 4, KWin 6.7 version 6.
    EXPECT_GE(std::stoi(own["versions"].value("org_kde_kwin_fake_input", "0")), 4) << own;
    for (const char* name : {"singleShot", "windowList", "displayList", "inputInjection", "streams",
                             "scrollCapture"}) {
        EXPECT_EQ(own["capabilities"][name]["works"], true) << name << " " << own;
        EXPECT_EQ(own["capabilities"][name]["needsDialog"], false) << name;
    }
    EXPECT_EQ(own["capabilities"]["excludeHostWindows"]["works"], false);
}

// A copy of the binary at a new path, as an npm package or a Python wheel unpacks it: the portal
// serves it until its own option writes the entry naming its path, KWin then gives it its
// interfaces without a restart and without a dialog, and the removal takes them away again.
TEST_F(BinaryOnKWin, CopyAtANewPathAuthorisesItselfAndRemovesItsAuthorisation) {
    std::string folder = (std::filesystem::temp_directory_path() / "zentu-copy-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::filesystem::path copy = std::filesystem::path(folder) / "zentu-capture";
    std::filesystem::copy_file(ZENTU_CAPTURE_BINARY, copy);
    const auto runCopy = [&copy](std::vector<std::string> arguments) {
        return run(std::move(arguments), {}, copy.string());
    };
    const auto awaitTrust = [&runCopy](const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (runCopy({"--check-accessibility"}).out != wanted) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return true;
    };
    const auto backend = [&runCopy] {
        const KWinRun run = runCopy({"--capabilities"});
        return nlohmann::json::parse(run.out, nullptr, false).value("backend", run.out + run.err);
    };

    EXPECT_EQ(backend(), "kwin via portal");
    const KWinRun installed = runCopy({"--install-kde-authorisation"});
    ASSERT_EQ(installed.status, exitCode(0)) << installed.err;
    const std::string applications =
        (std::filesystem::path(*desktop_->environment().at("XDG_DATA_HOME")) / "applications")
            .string();
    EXPECT_EQ(installed.out.rfind("authorised " + copy.string() + " for KWin's interfaces: " +
                                      applications + "/zentu-capture-authorised-",
                                  0),
              0u)
        << installed.out;
    EXPECT_TRUE(awaitTrust("trusted\n")) << "KWin did not take in the new entry";
    EXPECT_EQ(backend(), "kwin");
    // A KWin that composites with QPainter (KWin 6 without a DRM render node) cancels every
    // shot: the authorisation is then shown by the backend and the trust alone.
    if (kwinCompositingType() != "qpainter") {
        const KWinRun shot = runCopy({});
        EXPECT_EQ(shot.status, exitCode(0)) << shot.err;
        EXPECT_EQ(shot.err, "") << "the portal was asked";
        EXPECT_TRUE(decodePng(shot.out));
    }

    const KWinRun removed = runCopy({"--remove-kde-authorisation"});
    EXPECT_EQ(removed.status, exitCode(0)) << removed.err;
    EXPECT_EQ(removed.out.rfind("removed the authorisation of " + copy.string(), 0), 0u)
        << removed.out;
    EXPECT_TRUE(awaitTrust("not-trusted\n")) << "KWin did not take in the entry's removal";
    EXPECT_EQ(backend(), "kwin via portal");
    std::filesystem::remove_all(folder);
}

TEST_F(BinaryOnKWin, ScreenshotShowsTheWindowWhereTheListPlacesIt) {
    ZENTU_SKIP_WITHOUT_KWIN_PICTURES();
    authorised(true);
    const ListedWindow window = openWindow(green, 400, 300, "shot");
    ASSERT_FALSE(HasFailure());
    const int outputX = window.x >= kdeOutputWidth ? kdeOutputWidth : 0;
    const KWinRun shot = run({"--display-id", displayIdAt(outputX)});
    ASSERT_EQ(shot.status, exitCode(0)) << shot.err;
    const std::optional<DecodedImage> image = decodePng(shot.out);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, kdeOutputWidth);
    ASSERT_EQ(image->height, kdeOutputHeight);
    const int left = window.x - outputX, top = window.y;
    const int right = left + window.width - 1, bottom = top + window.height - 1;
    for (const auto& [x, y] : {std::pair{left, top},
                               {right, top},
                               {left, bottom},
                               {right, bottom},
                               {left + window.width / 2, top + window.height / 2}}) {
        EXPECT_EQ(image->at(x, y), Rgb::fromHex(green)) << x << "," << y;
    }
    // Just outside the frame, the desktop.
    for (const auto& [x, y] : {std::pair{left - 1, top}, {right + 1, bottom}, {left, bottom + 1}}) {
        if (x >= 0 && y >= 0 && x < kdeOutputWidth && y < kdeOutputHeight) {
            EXPECT_NE(image->at(x, y), Rgb::fromHex(green)) << x << "," << y;
        }
    }
}

// The id a window list gives the window of that title; empty when it lists none.
std::string listedId(const std::string& windowList, const std::string& title) {
    const nlohmann::json list = nlohmann::json::parse(windowList, nullptr, false);
    for (const nlohmann::json& entry : list.is_array() ? list : nlohmann::json::array()) {
        if (entry.value("title", "") == title) {
            return entry.value("id", "");
        }
    }
    return "";
}

// KWin's ScreenShot2 gives the window's own pixels: a green window under a larger orange one
// comes out green, every pixel, at its own size, though the screen shows orange over it.
TEST_F(BinaryOnKWin, CoveredWindowCapturedByIdIsItsOwnContent) {
    ZENTU_SKIP_WITHOUT_KWIN_PICTURES();
    authorised(true);
    const ListedWindow window = openWindow(green, 400, 300, "covered");
    const ListedWindow cover = openWindow(orange, 1000, 600, "cover");
    ASSERT_FALSE(HasFailure());
    const int outputX = window.x >= kdeOutputWidth ? kdeOutputWidth : 0;
    const KWinRun screen = run({"--display-id", displayIdAt(outputX)});
    ASSERT_EQ(screen.status, exitCode(0)) << screen.err;
    const std::optional<DecodedImage> shown = decodePng(screen.out);
    ASSERT_TRUE(shown);
    int coveredPixels = 0;
    for (int y = window.y; y < window.y + window.height; ++y) {
        for (int x = window.x - outputX; x < window.x - outputX + window.width; ++x) {
            coveredPixels += shown->at(x, y) != Rgb::fromHex(green);
        }
    }
    if (coveredPixels == 0) {
        GTEST_SKIP() << "KWin placed the cover beside the window, not over it";
    }

    const std::string id = listedId(windowList(), "covered");
    ASSERT_FALSE(id.empty()) << windowList();
    const KWinRun shot = run({"--window-id", id});
    ASSERT_EQ(shot.status, exitCode(0)) << shot.err;
    const std::optional<DecodedImage> image = decodePng(shot.out);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, window.width);
    ASSERT_EQ(image->height, window.height);
    int otherPixels = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            otherPixels += image->at(x, y) != Rgb::fromHex(green);
        }
    }
    EXPECT_EQ(otherPixels, 0) << "of " << coveredPixels << " covered on the screen";

    const KWinRun unknown = run({"--window-id", "{00000000-0000-0000-0000-000000000000}"});
    EXPECT_EQ(unknown.status, exitCode(1));
    EXPECT_EQ(unknown.err, "zentu-capture: no open window has the id "
                           "\"{00000000-0000-0000-0000-000000000000}\"; --windowlist gives the ids "
                           "of the windows it shows\n");
}

// How many pixels of the image are not `rgb`.
int pixelsOtherThan(const DecodedImage& image, std::uint32_t rgb) {
    int other = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            other += image.at(x, y) != Rgb::fromHex(rgb);
        }
    }
    return other;
}

// Reads the server's output until its standard error holds `text` (bounded); true when it does.
bool awaitStderr(Process& server, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (server.stderrSoFar().find(text) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        (void)server.readStdoutExactly(std::size_t{1} << 40, 20ms);
    }
    return server.stderrSoFar().find(text) != std::string::npos;
}

// A window stream through ScreenShot2: its frames are the window's own pixels, a repaint shows
// in them, and the stream ends with a line when the window closes.
TEST_F(BinaryOnKWin, WindowStreamFollowsTheWindowAndSaysWhenItCloses) {
    authorised(true);
    ListedWindow window = openWindow(green, 300, 200, "streamed");
    ASSERT_FALSE(HasFailure());
    const std::string id = listedId(windowList(), "streamed");
    ASSERT_FALSE(id.empty()) << windowList();
    const std::unique_ptr<Process> server = start({"--server"});
    ASSERT_TRUE(
        isOkReply(sendCommand(*server, "windowstreamstart " + id + " 150 100").value_or("")));
    ASSERT_TRUE(awaitStderr(*server, "zentu-capture: stream started (150\u00d7100)"))
        << server->stderrSoFar();
    const auto frameAllOf = [&](std::uint32_t rgb) {
        std::optional<DecodedImage> frame;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            frame = decodePng(sendCommand(*server, "streamframe").value_or(""));
            if (frame && pixelsOtherThan(*frame, rgb) == 0) {
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        return frame;
    };
    std::optional<DecodedImage> frame = frameAllOf(green);
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(frame->width, 150);
    EXPECT_EQ(pixelsOtherThan(*frame, green), 0);
    ASSERT_TRUE(window.process->writeStdin("color " + kdeColourArgument(orange) + "\n"));
    frame = frameAllOf(orange);
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(pixelsOtherThan(*frame, orange), 0);

    window.process.reset();
    EXPECT_TRUE(awaitStderr(*server, "zentu-capture: stream error: the window " + id + " closed"))
        << server->stderrSoFar();
}

// A scrolling capture of a window by its id through ScreenShot2: the page of the window's own
// pictures, row for row, whatever KWin places over it.
TEST_F(BinaryOnKWin, ScrollingCaptureByIdIsThePageOfTheWindowsOwnPictures) {
    ZENTU_SKIP_WITHOUT_KWIN_PICTURES();
    authorised(true);
    constexpr int pageHeight = 2000;
    const ListedWindow page = openWindow(green, 400, 300, "scrolled", {"--page", "2000:40"});
    const ListedWindow cover = openWindow(orange, 300, 200, "over the page");
    ASSERT_FALSE(HasFailure());
    const std::string id = listedId(windowList(), "scrolled");
    ASSERT_FALSE(id.empty()) << windowList();
    const KWinRun capture = run({"--scroll-capture", "--window-id", id});
    ASSERT_EQ(capture.status, exitCode(0)) << capture.err;
    const std::optional<DecodedImage> stitched = decodePng(capture.out);
    ASSERT_TRUE(stitched) << capture.err;
    ASSERT_EQ(stitched->height, pageHeight) << capture.err;
    const DecodedImage whole =
        testwin::pageImage(testwin::PageModel(400 * 4, pageHeight), stitched->width);
    const RowComparison rows = compareRows(*stitched, whole, 0, 0, pageHeight);
    EXPECT_EQ(rows.equalRows, pageHeight)
        << "first differing rows from "
        << (rows.differingRuns.empty() ? -1 : rows.differingRuns.front().first) << "\n"
        << capture.err;
}

TEST_F(BinaryOnKWin, SecondOutputIsCapturedAtItsOwnSize) {
    ZENTU_SKIP_WITHOUT_KWIN_PICTURES();
    authorised(true);
    const KWinRun shot =
        run({"--display-id", displayIdAt(kdeOutputWidth), "--width", "640", "--height", "360"});
    ASSERT_EQ(shot.status, exitCode(0)) << shot.err;
    const std::optional<DecodedImage> image = decodePng(shot.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 640);
    EXPECT_EQ(image->height, 360);
}

TEST_F(BinaryOnKWin, WindowListIsFrontToBackAndLeavesMinimisedWindowsOut) {
    authorised(true);
    const ListedWindow below = openWindow(green, 300, 200, "below");
    const ListedWindow above = openWindow(orange, 320, 240, "above");
    ASSERT_FALSE(HasFailure());
    nlohmann::json list = nlohmann::json::parse(windowList(), nullptr, false);
    std::vector<std::string> titles;
    for (const nlohmann::json& entry : list) {
        titles.push_back(entry["title"]);
        if (entry["title"] == "above") {
            EXPECT_EQ(entry["name"], "zentu-wltestwin");
        }
    }
    const auto positionOf = [&](const std::string& title) {
        return std::find(titles.begin(), titles.end(), title) - titles.begin();
    };
    EXPECT_LT(positionOf("above"), positionOf("below")) << list.dump();

    ASSERT_TRUE(below.process->writeStdin("minimize\n"));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        gone = windowList().find("\"below\"") == std::string::npos;
    }
    EXPECT_TRUE(gone) << windowList();
}

// The window's centre as the scroll command takes it.
std::string centreOf(const ListedWindow& window) {
    return std::to_string(window.x + window.width / 2) + " " +
           std::to_string(window.y + window.height / 2);
}

// Scrolls at the window's centre, two clicks down, then one up, and checks the clicks it counts.
void expectWholeClicks(Process& server, const ListedWindow& window) {
    const std::string point = centreOf(window);
    const std::optional<std::string> reply = sendCommand(server, "scroll " + point + " -240");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(isOkReply(*reply)) << server.stderrSoFar();
    EXPECT_TRUE(awaitLine(*window.process, "wheel 1 total 2"))
        << server.stderrSoFar() << window.process->stderrSoFar();
    ASSERT_TRUE(isOkReply(sendCommand(server, "scroll " + point + " 120").value_or("")));
    EXPECT_TRUE(awaitLine(*window.process, "wheel -1 total 1"));
}

// Fake input can send a smooth value alone, with no discrete step: each click must carry the value
// applications take for one notch, 10 (a real click's 15 scrolled Qt, GTK, Chromium and Firefox one
// and a half notches), one event a click, either way.
TEST_F(BinaryOnKWin, ScrollThroughFakeInputTurnsWholeClicks) {
    authorised(true);
    const ListedWindow window = openWindow(blue, 400, 300, "wheel");
    ASSERT_FALSE(HasFailure());
    const std::unique_ptr<Process> server = start({"--server"});
    expectWholeClicks(*server, window);
    int total = 1;
    for (const int amount : {-360, 240}) {
        ASSERT_TRUE(isOkReply(
            sendCommand(*server, "scroll " + centreOf(window) + " " + std::to_string(amount))
                .value_or("")));
        const int step = amount < 0 ? 1 : -1;
        for (int click = 0; click < std::abs(amount) / 120; ++click) {
            total += step;
            EXPECT_EQ(awaitLine(*window.process, "axis "),
                      std::string(step > 0 ? "axis 10" : "axis -10"))
                << amount << ", click " << click + 1 << "\n"
                << server->stderrSoFar();
            EXPECT_EQ(awaitLine(*window.process, "wheel "),
                      "wheel " + std::to_string(step) + " total " + std::to_string(total));
        }
    }
}

// Unauthorised, through the portal's RemoteDesktop, which KDE's backend turns a discrete step into
// a smooth value of the same number: the helper sends what a real click gives, one call a click.
// (One output: with two, KWin 5.27's portal delivered no pointer event at all here.)
TEST_F(BinaryOnOneOutputKWin, ScrollThroughThePortalTurnsWholeClicks) {
    // KDE's RemoteDesktop 1 (Plasma 5.27) grants the pointer with no dialog; version 2 (Plasma 6)
    // asks for the screen and the pointer in one dialog, which a test can answer only by seeing
    // it, in pictures KWin gives only where it composites with OpenGL.
    if (remoteDesktopPortalVersion() >= 2 && kwinCompositingType() == "qpainter") {
        GTEST_SKIP() << "KDE's portal asks in a dialog, and KWin composites with QPainter here: "
                        "the dialog cannot be seen to be answered";
    }
    // Found through the window list while authorised; it stays where KWin put it.
    authorised(true);
    const ListedWindow window = openWindow(blue, 400, 300, "portal wheel");
    ASSERT_FALSE(HasFailure());
    authorised(false);
    expectWholeClicks(*start({"--server"}), window);
}

TEST_F(BinaryOnKWin, StreamTakesScreenshotsWhereTheCastSendsNothingAndFollowsChanges) {
    ZENTU_SKIP_WITHOUT_KWIN_PICTURES();
    authorised(true);
    const ListedWindow window = openWindow(green, 200, 160, "stream");
    ASSERT_FALSE(HasFailure());
    const int outputX = window.x >= kdeOutputWidth ? kdeOutputWidth : 0;
    const std::unique_ptr<Process> server = start({"--server"});
    // The window's own rectangle, at half size.
    const std::string rectangle =
        std::to_string(window.x - outputX) + " " + std::to_string(window.y) + " 200 160 100 80";
    ASSERT_TRUE(
        isOkReply(sendCommand(*server, "streamstart " + displayIdAt(outputX) + " " + rectangle)
                      .value_or("")));
    const auto frameColour = [&]() -> std::optional<Rgb> {
        const std::optional<std::string> frame = sendCommand(*server, "streamframe");
        const std::optional<DecodedImage> image = frame ? decodePng(*frame) : std::nullopt;
        if (!image || image->width != 100 || image->height != 80) {
            return std::nullopt;
        }
        return image->at(50, 40);
    };
    EXPECT_EQ(frameColour(), Rgb::fromHex(green)) << server->stderrSoFar();
    ASSERT_TRUE(window.process->writeStdin("color " + kdeColourArgument(orange) + "\n"));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::optional<Rgb> seen;
    while ((seen = frameColour()) != Rgb::fromHex(orange) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_EQ(seen, Rgb::fromHex(orange));
    EXPECT_NE(server->stderrSoFar().find("the stream takes KWin's screenshots instead"),
              std::string::npos)
        << server->stderrSoFar();
    EXPECT_TRUE(isOkReply(sendCommand(*server, "streamstop").value_or("")));
}

} // namespace
} // namespace zentu::test
