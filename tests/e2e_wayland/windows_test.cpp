// --windowlist on sway: names (app_id), titles and geometry from foreign-toplevel and sway's tree;
// the host's windows and small ones left out.

#include "tests/e2e_wayland/wlroots_fixture.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"
#include "tests/support/row_comparison.h"
#include "tests/xclient/page_image.h"
#include "tests/xclient/page_model.h"

#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

namespace zentu::wayland_e2e {
namespace {

using Json = nlohmann::json;

// Opens windows of known size and colour on sway, reads them back through the capture program, and
// compares the list entries, the pictures and the error text with what was opened. The program
// runs either once per command or as a server that takes commands and reports failures on stderr.
// The tests that capture by id share one path: arrange the windows, find the id in the window
// list, hand it to the capture, then branch on sway's version, because before 1.12 the expected
// result is a refusal. The window handles must stay in scope until the checks are done, since
// resetting one closes its window.
class WlrootsWindows : public WlrootsTest {};

// Returns a pointer into the list, so the list must outlive it. The first match wins and null
// means absent, which lets the tests check for missing windows as well as present ones. Reading a
// key of a const object cannot insert it, so each entry must have a name.
const Json* findByName(const Json& list, const std::string& name) {
    for (const Json& entry : list) {
        if (entry["name"] == name) {
            return &entry;
        }
    }
    return nullptr;
}

TEST_F(WlrootsWindows, NamesTitlesAndGeometry) {
    const OutputLayout& first = twoOutputs()[0];
    const OutputLayout& second = twoOutputs()[1];
    const auto floating = openWindow(
        first.name, {"--app-id", "zentu-list-a", "--title", "Floating A", "--size", "500x400"}, 500,
        400);
    // A window with a fixed size floats centred on the output, so it is moved to get coordinates
    // that do not depend on the output's size. The list must then report the same 100 and 50.
    ASSERT_TRUE(session->swaymsg(
        {"[app_id=\"zentu-list-a\"]", "move", "absolute", "position", "100", "50"}));
    // Without a size the window is tiled, and being alone on the second output it is expected to
    // fill it. Its entry is therefore compared with the output's own position and size.
    const auto tiled = openWindow(second.name, {"--app-id", "zentu-list-b", "--title", "Tiled B"},
                                  second.width, second.height);
    // This handle and the next are not used again, but they keep their windows open while the list
    // is taken. Without them the two absence checks below would pass without proving anything.
    const auto host =
        openWindow(first.name, {"--app-id", "com.zentu.app", "--size", "300x200"}, 300, 200);
    const auto small =
        openWindow(first.name, {"--app-id", "zentu-list-small", "--size", "90x90"}, 90, 90);

    const CaptureRun run = capture({"--windowlist"});
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const Json list = Json::parse(run.out);
    const Json* a = findByName(list, "zentu-list-a");
    ASSERT_TRUE(a) << run.out;
    EXPECT_EQ((*a)["title"], "Floating A");
    EXPECT_EQ((*a)["x"], 100);
    EXPECT_EQ((*a)["y"], 50);
    EXPECT_EQ((*a)["w"], 500);
    EXPECT_EQ((*a)["h"], 400);
    const Json* b = findByName(list, "zentu-list-b");
    ASSERT_TRUE(b) << run.out;
    EXPECT_EQ((*b)["title"], "Tiled B");
    EXPECT_EQ((*b)["x"], second.x);
    EXPECT_EQ((*b)["y"], second.y);
    EXPECT_EQ((*b)["w"], second.width);
    EXPECT_EQ((*b)["h"], second.height);
    EXPECT_FALSE(findByName(list, "com.zentu.app")) << "the host's window is listed";
    EXPECT_FALSE(findByName(list, "zentu-list-small")) << "a 90x90 window is listed";

    // sway's container ids: digits, one per window, the same in a later process's list.
    const std::string idA = a->value("id", "");
    const std::string idB = b->value("id", "");
    // The search for a character that is not a digit also finds none in an empty string, so
    // emptiness has to be ruled out separately.
    EXPECT_TRUE(!idA.empty() && idA.find_first_not_of("0123456789") == std::string::npos)
        << run.out;
    EXPECT_NE(idA, idB);
    const CaptureRun again = capture({"--windowlist"});
    const Json later = Json::parse(again.out);
    const Json* laterA = findByName(later, "zentu-list-a");
    ASSERT_TRUE(laterA) << again.out;
    EXPECT_EQ(laterA->value("id", ""), idA);
}

// sway's version as it reports it ("1.7", "1.12.0"): major and minor.
std::pair<int, int> swayVersion(const CompositorSession& session) {
    // If the query yields nothing, the empty object gives 0 and 0. The callers take only major 1
    // with a minor below 12 as the old case, so that result goes down the branch that expects
    // window capture to work.
    const Json version =
        Json::parse(session.swaymsg({"-t", "get_version"}).value_or("{}"), nullptr, false);
    return {version.value("major", 0), version.value("minor", 0)};
}

// A window half covered by a floating one, captured by its id: from sway 1.12 on (toplevel image
// capture) its own buffer, every pixel its own colour; before, an error saying why and what to do
// instead, and no picture of the screen passed off as the window.
TEST_F(WlrootsWindows, CoveredWindowByIdIsItsOwnBufferOrARefusal) {
    const OutputLayout& first = twoOutputs()[0];
    const auto below = openWindow(first.name,
                                  {"--app-id", "zentu-covered", "--title", "Covered", "--size",
                                   "400x300", "--color", "30A050"},
                                  400, 300);
    // Sway moves only floating containers to an absolute position, so floating must be enabled
    // before the move.
    ASSERT_TRUE(session->swaymsg({"[app_id=\"zentu-covered\"]", "floating", "enable"}));
    ASSERT_TRUE(session->swaymsg(
        {"[app_id=\"zentu-covered\"]", "move", "absolute", "position", "100", "100"}));
    const auto above =
        openWindow(first.name,
                   {"--app-id", "zentu-cover", "--size", "300x300", "--color", "E08020"}, 300, 300);
    ASSERT_TRUE(session->swaymsg({"[app_id=\"zentu-cover\"]", "floating", "enable"}));
    // The lower window spans x 100 to 500 and y 100 to 400, the cover x 300 to 600 and y 150 to
    // 450. They overlap in 200 by 250 pixels, 50000 of the lower window's 120000.
    ASSERT_TRUE(session->swaymsg(
        {"[app_id=\"zentu-cover\"]", "move", "absolute", "position", "300", "150"}));

    const Json list = Json::parse(capture({"--windowlist"}).out, nullptr, false);
    const Json* covered = findByName(list, "zentu-covered");
    ASSERT_TRUE(covered) << list.dump();
    const std::string id = covered->value("id", "");
    const CaptureRun shot = capture({"--window-id", id});
    const auto [major, minor] = swayVersion(*session);
    if (major == 1 && minor < 12) {
        EXPECT_EQ(shot.status, test::exitCode(1));
        EXPECT_EQ(shot.out, "");
        // The whole of stderr is compared, so an extra line fails the test just as a changed
        // wording does.
        EXPECT_EQ(shot.err,
                  "zentu-capture: this compositor gives no window's own pixels to this program: "
                  "it does not offer ext_foreign_toplevel_image_capture_source_manager_v1 (sway "
                  "1.12 with wlroots 0.20 does; sway 1.7 to 1.10 do not); capture the window's "
                  "rectangle with --region or regioncapture instead, which shows whatever covers "
                  "it\n");
        return;
    }
    ASSERT_EQ(shot.status, test::exitCode(0)) << shot.err;
    const std::optional<test::DecodedImage> image = test::decodePng(shot.out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 400);
    EXPECT_EQ(image->height, 300);
    int other = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            // Each comparison adds 0 or 1. A picture cut from the screen would count the overlap,
            // about 50000 pixels, where the window's own buffer gives 0.
            other += image->at(x, y) != test::Rgb::fromHex(0x30A050);
        }
    }
    EXPECT_EQ(other, 0) << "pixels of the cover in the window's own buffer";
}

// How many pixels of the image are not `rgb`.
int pixelsOtherThan(const test::DecodedImage& image, std::uint32_t rgb) {
    int other = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The match is exact, with no tolerance for rounding. An image without pixels also
            // gives 0, so a caller that cares about the size must check it separately.
            other += image.at(x, y) != test::Rgb::fromHex(rgb);
        }
    }
    return other;
}

// Polls streamframe until a frame is `rgb` everywhere; the last frame, else none.
std::optional<test::DecodedImage> frameAllOf(test::Process& server, std::uint32_t rgb) {
    std::optional<test::DecodedImage> frame;
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each turn replaces the frame, even with nothing when no picture could be decoded. What
        // is returned at the deadline is thus the last attempt, possibly empty or of another
        // colour, and callers must check both again.
        frame = test::decodePng(test::sendCommand(server, "streamframe").value_or(""));
        if (frame && pixelsOtherThan(*frame, rgb) == 0) {
            return frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return frame;
}

// A window stream follows the window: moved under a cover and repainted there, its frames show
// the new paint and never the cover; it ends with a line when the window closes. From sway 1.12
// on; before, the start fails with the reason.
TEST_F(WlrootsWindows, WindowStreamFollowsTheWindowAndSaysWhenItCloses) {
    const OutputLayout& first = twoOutputs()[0];
    auto window = openWindow(first.name,
                             {"--app-id", "zentu-followed", "--title", "Followed", "--size",
                              "320x240", "--color", "30A050"},
                             320, 240);
    ASSERT_TRUE(session->swaymsg({"[app_id=\"zentu-followed\"]", "floating", "enable"}));
    const auto above =
        openWindow(first.name,
                   {"--app-id", "zentu-cover", "--size", "400x400", "--color", "E08020"}, 400, 400);
    ASSERT_TRUE(session->swaymsg({"[app_id=\"zentu-cover\"]", "floating", "enable"}));
    ASSERT_TRUE(session->swaymsg(
        {"[app_id=\"zentu-cover\"]", "move", "absolute", "position", "500", "100"}));
    const Json list = Json::parse(capture({"--windowlist"}).out, nullptr, false);
    const Json* followed = findByName(list, "zentu-followed");
    ASSERT_TRUE(followed) << list.dump();
    const std::string id = followed->value("id", "");

    const std::unique_ptr<test::Process> server = startServer();
    // The start is acknowledged on old and new sway alike, so an ok reply does not yet mean that
    // frames will come. On old sway the failure shows only on stderr. The requested 160 by 120 is
    // half the window's 320 by 240 in each direction, so the proportions are kept.
    ASSERT_TRUE(test::isOkReply(
        test::sendCommand(*server, "windowstreamstart " + id + " 160 120").value_or("")));
    const auto [major, minor] = swayVersion(*session);
    if (major == 1 && minor < 12) {
        const auto deadline = std::chrono::steady_clock::now() + test::patience;
        while (server->stderrSoFar().find("windowstreamstart failed") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            (void)server->readStdoutExactly(std::size_t{1} << 40, std::chrono::milliseconds(20));
        }
        EXPECT_NE(server->stderrSoFar().find(
                      "zentu-capture: windowstreamstart failed: this compositor gives no window's "
                      "own pixels to this program"),
                  std::string::npos)
            << server->stderrSoFar();
        return;
    }
    std::optional<test::DecodedImage> frame = frameAllOf(*server, 0x30A050);
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(frame->width, 160);
    EXPECT_EQ(pixelsOtherThan(*frame, 0x30A050), 0);

    // The window now spans x 550 to 870 and y 150 to 390, wholly inside the cover's x 500 to 900
    // and y 100 to 500. A stream taken from the screen would show nothing but the cover.
    ASSERT_TRUE(session->swaymsg(
        {"[app_id=\"zentu-followed\"]", "move", "absolute", "position", "550", "150"}));
    // The new colour tells fresh frames from old ones. Without the repaint, a frame left from
    // before the move would still be 30A050 and would pass.
    ASSERT_TRUE(window->writeStdin("color 2040C0\n"));
    frame = frameAllOf(*server, 0x2040C0);
    ASSERT_TRUE(frame) << server->stderrSoFar();
    EXPECT_EQ(pixelsOtherThan(*frame, 0x2040C0), 0) << "the cover shows in the window's stream";

    // Closing the window is the event under test. The id was copied into a string earlier, so it
    // can still be looked for in the message.
    window.reset();
    const std::string closed = "zentu-capture: stream error: the window " + id + " closed";
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (server->stderrSoFar().find(closed) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        (void)server->readStdoutExactly(std::size_t{1} << 40, std::chrono::milliseconds(20));
    }
    EXPECT_NE(server->stderrSoFar().find(closed), std::string::npos) << server->stderrSoFar();
}

// A scrolling capture of a window by its id, half its page's width under a floating window away
// from the wheel point: from sway 1.12 on, the page of the window's own buffers, row for row;
// before, the window capture's refusal and no page.
TEST_F(WlrootsWindows, ScrollingCaptureByIdIsThePageUnderACoverOrARefusal) {
    const OutputLayout& first = twoOutputs()[0];
    constexpr int width = 600, height = 400, pageHeight = 3000;
    const auto page =
        openWindow(first.name, {"--app-id", "zentu-page", "--size", "600x400", "--page", "3000:40"},
                   width, height);
    const auto above =
        openWindow(first.name,
                   {"--app-id", "zentu-cover", "--size", "250x200", "--color", "E08020"}, 250, 200);
    ASSERT_TRUE(session->swaymsg({"[app_id=\"zentu-cover\"]", "floating", "enable"}));
    const Json list = Json::parse(capture({"--windowlist"}).out, nullptr, false);
    const Json* scrolled = findByName(list, "zentu-page");
    ASSERT_TRUE(scrolled) << list.dump();
    const Json bounds = scrolled->value("bounds", Json::object());
    // The cover is placed relative to the page's bounds, which are known only once the list has
    // been read. It spans columns 20 to 270 and rows 100 to 300 of the page window, which leaves
    // the middle column, 300, free.
    ASSERT_TRUE(session->swaymsg({"[app_id=\"zentu-cover\"]", "move", "absolute", "position",
                                  std::to_string(bounds.value("x", 0) + 20),
                                  std::to_string(bounds.value("y", 0) + 100)}));

    const CaptureRun run = capture({"--scroll-capture", "--window-id", scrolled->value("id", "")});
    const auto [major, minor] = swayVersion(*session);
    if (major == 1 && minor < 12) {
        EXPECT_EQ(run.status, test::exitCode(1));
        EXPECT_EQ(run.out, "");
        // Only the start of the message is searched for, so other lines on stderr do not fail this
        // check.
        EXPECT_NE(run.err.find("zentu-capture: this compositor gives no window's own pixels to "
                               "this program: it does not offer "
                               "ext_foreign_toplevel_image_capture_source_manager_v1"),
                  std::string::npos)
            << run.err;
        return;
    }
    ASSERT_EQ(run.status, test::exitCode(0)) << run.err;
    const auto stitched = test::decodePng(run.out);
    ASSERT_TRUE(stitched) << run.err;
    // The height must be right before going on, because the comparison below runs over all 3000
    // rows.
    ASSERT_EQ(stitched->height, pageHeight) << run.err;
    // The expected page is drawn from the model at the width the capture came out with, so rows of
    // equal length are compared.
    const test::DecodedImage whole =
        testwin::pageImage(testwin::PageModel(width * 4, pageHeight), stitched->width);
    const test::RowComparison rows = test::compareRows(*stitched, whole, 0, 0, pageHeight);
    // Every row has to match, so one row lost, repeated or showing the cover is enough to fail.
    // The message gives the start of the first differing run, or -1 when there is none, since an
    // empty list has no first element to read.
    EXPECT_EQ(rows.equalRows, pageHeight)
        << "first differing rows from "
        << (rows.differingRuns.empty() ? -1 : rows.differingRuns.front().first) << "\n"
        << run.err;
}

} // namespace
} // namespace zentu::wayland_e2e
