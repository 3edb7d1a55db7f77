// The real binary's server mode on a private headless mutter with the portal: a refused dialog is
// an error reply and the next command asks again; scroll reaches the window under the point once
// remote interaction is granted; a live stream delivers on change and serves its last frame while
// the screen is still; a stream the desktop ends is reported and the server goes on.

#include "tests/gnome/binary_on_gnome.h"
#include "tests/gnome/bus_names.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <cstdio>
#include <thread>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* refusedLine =
    "zentu-capture: the desktop did not grant screen capture (the user refused)\n";

class BinaryServerOnGnome : public BinaryOnGnome {
  protected:
    // A screenshot request of the monitor, its dialog answered with Share.
    void grantInServer(Process& server, const std::string& id) {
        std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
        const std::optional<DecodedImage> shot = decodePng(command(server, id, patienceWithDialog));
        ASSERT_TRUE(answered.get()) << "the share dialog did not show or did not close";
        ASSERT_TRUE(shot) << server.stderrSoFar();
    }

    // Reads the window's wheel lines until their total is `expected`; fails when a line goes
    // past it or none comes.
    static void expectWheelTotal(Process& window, int from, int expected) {
        const int direction = expected > from ? 1 : -1;
        int total = from;
        while (total != expected) {
            const std::optional<std::string> line = awaitLine(window, "wheel ");
            ASSERT_TRUE(line) << "the window's wheel total stayed at " << total << ", not "
                              << expected;
            int steps = 0;
            ASSERT_EQ(std::sscanf(line->c_str(), "wheel %d total %d", &steps, &total), 2) << *line;
            ASSERT_EQ(steps > 0 ? 1 : -1, direction) << *line;
            ASSERT_GE((expected - total) * direction, 0) << "past " << expected << ": " << *line;
        }
    }
};

TEST_F(BinaryServerOnGnome, RefusalIsAnErrorReplyAndTheNextCommandAsksAgain) {
    const std::string id = displayId();
    const std::unique_ptr<Process> server = start({"--server"});
    {
        std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.cancel(); });
        EXPECT_TRUE(isErrorReply(command(*server, id, patienceWithDialog)));
        ASSERT_TRUE(answered.get());
        EXPECT_TRUE(server->awaitStderr(refusedLine)) << server->stderrSoFar();
    }
    std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
    const std::optional<DecodedImage> shot = decodePng(command(*server, id, patienceWithDialog));
    EXPECT_TRUE(answered.get()) << "the dialog was not asked again";
    ASSERT_TRUE(shot) << server->stderrSoFar();
    EXPECT_EQ(shot->width, gnomeMonitorWidth);
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0));
}

TEST_F(BinaryServerOnGnome, ScrollReachesTheWindowUnderThePointWithTheClicksRule) {
    const ShownWindow window = openWindow(0x30A050, 400, 300);
    ASSERT_FALSE(HasFailure());
    const std::unique_ptr<Process> server = start({"--server"});
    const std::string at =
        std::to_string(window.area.centreX()) + " " + std::to_string(window.area.centreY()) + " ";
    struct Case {
        const char* name;
        int amount;
        int clicks; // positive: down, towards later content
    };
    const Case cases[] = {
        {"-240 is two clicks down (the first asks for remote interaction)", -240, 2},
        {"120 is one click up", 120, -1},
        {"-1 is still one click", -1, 1},
        {"-400 is three clicks", -400, 3},
        // The last clicks are checked to be all there were by this marker.
        {"130 rounds to one click up", 130, -1},
    };
    int total = 0;
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::future<bool> answered;
        if (first) {
            answered = answerDialog([](ShareDialog& d) { return d.shareWithInteraction(); });
        }
        EXPECT_TRUE(isOkReply(command(*server, "scroll " + at + std::to_string(c.amount),
                                      first ? patienceWithDialog : patience)));
        if (first) {
            ASSERT_TRUE(answered.get()) << "the remote desktop dialog did not show or close";
            first = false;
        }
        expectWheelTotal(*window.process, total, total + c.clicks);
        ASSERT_FALSE(HasFailure()) << server->stderrSoFar();
        total += c.clicks;
    }
    EXPECT_EQ(server->stderrSoFar().find("input was not delivered"), std::string::npos)
        << server->stderrSoFar();
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0));
}

TEST_F(BinaryServerOnGnome, ScrollWithoutInteractionAnswersOkAndSaysInputWasNotDelivered) {
    const ShownWindow window = openWindow(0x30A050, 400, 300);
    ASSERT_FALSE(HasFailure());
    const std::unique_ptr<Process> server = start({"--server"});
    // Shared with "Allow remote interaction" left off, as it starts: no pointer is granted.
    std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
    EXPECT_TRUE(isOkReply(command(*server,
                                  "scroll " + std::to_string(window.area.centreX()) + " " +
                                      std::to_string(window.area.centreY()) + " -240",
                                  patienceWithDialog)));
    ASSERT_TRUE(answered.get()) << "the remote desktop dialog did not show or close";
    EXPECT_TRUE(server->awaitStderr(
        "zentu-capture: input was not delivered: the desktop did not grant the pointer\n"))
        << server->stderrSoFar();
    EXPECT_FALSE(awaitLine(*window.process, "wheel ", 1000ms));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0));
}

TEST_F(BinaryServerOnGnome, PointerlessGrantIsNotTrustedAndTheNextScrollAsksAgain) {
    const ShownWindow window = openWindow(0x30A050, 400, 300);
    ASSERT_FALSE(HasFailure());
    const std::string scroll = "scroll " + std::to_string(window.area.centreX()) + " " +
                               std::to_string(window.area.centreY()) + " -120";
    {
        // Shared with "Allow remote interaction" left off, as it starts.
        const std::unique_ptr<Process> server = start({"--server"});
        std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
        EXPECT_TRUE(isOkReply(command(*server, scroll, patienceWithDialog)));
        ASSERT_TRUE(answered.get()) << "the dialog did not show or close";
        EXPECT_TRUE(server->awaitStderr(
            "zentu-capture: input was not delivered: the desktop did not grant the pointer\n"))
            << server->stderrSoFar();
        server->closeStdin();
        EXPECT_EQ(server->waitExit(), exitCode(0));
    }
    const BinaryRun check = run({"--check-accessibility"});
    EXPECT_EQ(check.out, "not-trusted\n") << check.err;

    // A later process's scroll asks again; granted this time, the click arrives.
    const std::unique_ptr<Process> server = start({"--server"});
    std::future<bool> answered =
        answerDialog([](ShareDialog& d) { return d.shareWithInteraction(); });
    EXPECT_TRUE(isOkReply(command(*server, scroll, patienceWithDialog)));
    ASSERT_TRUE(answered.get()) << "the next scroll did not ask again";
    expectWheelTotal(*window.process, 0, 1);
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0));
}

TEST_F(BinaryServerOnGnome, OneRememberedDialogGrantsScreenAndPointerToLaterProcesses) {
    if (remoteDesktopPortalVersion() < 2) {
        GTEST_SKIP() << "this portal's RemoteDesktop (version 1) cannot remember a grant";
    }
    const ShownWindow window = openWindow(0x30A050, 400, 300);
    ASSERT_FALSE(HasFailure());
    const std::string id = displayId();
    const std::string scroll = "scroll " + std::to_string(window.area.centreX()) + " " +
                               std::to_string(window.area.centreY()) + " -240";
    int total = 0;
    // A capture and then a scroll, each in a process of its own and in one: one dialog in all.
    for (const char* round : {"first", "later", "again later"}) {
        SCOPED_TRACE(round);
        const bool first = total == 0;
        const std::unique_ptr<Process> server = start({"--server"});
        std::future<bool> dialog =
            first ? answerDialog([](ShareDialog& d) { return d.shareWithInteraction(); })
                  : answerDialog([](ShareDialog& d) { return d.appears(3000ms); });
        const std::optional<DecodedImage> shot =
            decodePng(command(*server, id, first ? patienceWithDialog : patience));
        EXPECT_EQ(dialog.get(), first) << (first ? "no dialog" : "a dialog showed");
        ASSERT_TRUE(shot) << server->stderrSoFar();
        EXPECT_EQ(shot->width, gnomeMonitorWidth);

        dialog = answerDialog([](ShareDialog& d) { return d.appears(3000ms); });
        EXPECT_TRUE(isOkReply(command(*server, scroll)));
        EXPECT_FALSE(dialog.get()) << "the scroll asked again";
        expectWheelTotal(*window.process, total, total + 2);
        total += 2;
        ASSERT_FALSE(HasFailure()) << server->stderrSoFar();
        server->closeStdin();
        EXPECT_EQ(server->waitExit(), exitCode(0));

        const BinaryRun check = run({"--check-accessibility"});
        EXPECT_EQ(check.out, "trusted\n") << check.err;
    }
}

TEST_F(BinaryServerOnGnome, StreamDeliversOnChangeAndServesTheLastFrameWhileStill) {
    constexpr std::uint32_t green = 0x30A050;
    constexpr std::uint32_t orange = 0xC06020;
    const ShownWindow window = openWindow(green, 400, 300);
    ASSERT_FALSE(HasFailure());
    const std::string id = displayId();
    const std::unique_ptr<Process> server = start({"--server"});

    const ScreenArea& area = window.area;
    const std::string size = std::to_string(area.width) + " " + std::to_string(area.height);
    // The first start asks the desktop; the reply comes at once, before the dialog is answered.
    ASSERT_TRUE(
        isOkReply(command(*server, "streamstart " + id + " " + std::to_string(area.x) + " " +
                                       std::to_string(area.y) + " " + size + " " + size)));
    ASSERT_TRUE(answerDialog([](ShareDialog& d) { return d.shareMonitor(); }).get())
        << "the share dialog did not show or did not close";
    // The window's rectangle, delivered at its own size: the window's colour to its edges.
    const auto allOf = [&](const std::optional<DecodedImage>& frame, std::uint32_t rgb) {
        if (!frame || frame->width != area.width || frame->height != area.height) {
            return false;
        }
        for (const auto& [x, y] : {std::pair{0, 0},
                                   {area.width - 1, 0},
                                   {0, area.height - 1},
                                   {area.width - 1, area.height - 1},
                                   {area.width / 2, area.height / 2}}) {
            if (frame->at(x, y) != Rgb::fromHex(rgb)) {
                return false;
            }
        }
        return true;
    };
    // Polled as a host would: until the first frame, each streamframe waits a while and fails.
    const auto frameShows = [&](std::uint32_t rgb) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (allOf(decodePng(command(*server, "streamframe")), rgb)) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    };
    EXPECT_TRUE(frameShows(green)) << server->stderrSoFar();
    EXPECT_TRUE(server->awaitStderr("zentu-capture: stream started (400\u00d7300)\n"))
        << server->stderrSoFar();

    // A change on screen comes as a new frame.
    ASSERT_TRUE(window.process->writeStdin("color " + colourArgument(orange) + "\n"));
    ASSERT_TRUE(frameShows(orange)) << server->stderrSoFar();

    // Still for longer than any frame wait: the newest frame is still the answer.
    std::this_thread::sleep_for(5s);
    const std::string still = command(*server, "streamframe");
    EXPECT_FALSE(isErrorReply(still)) << server->stderrSoFar();
    EXPECT_TRUE(allOf(decodePng(still), orange));
    EXPECT_EQ(server->stderrSoFar().find("stream error"), std::string::npos)
        << server->stderrSoFar();

    EXPECT_TRUE(isOkReply(command(*server, "streamstop")));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0));
}

TEST_F(BinaryServerOnGnome, EndOfInputWhileADialogWaitsEndsTheServerAndClosesTheDialog) {
    const std::string id = displayId();
    const std::unique_ptr<Process> server = start({"--server"});
    // The stream's start waits for the dialog on a task of its own; nobody answers it.
    ASSERT_TRUE(isOkReply(command(*server, "streamstart " + id + " 0 0 100 100 100 100")));
    ASSERT_TRUE(dialog_->appears(patience));
    server->closeStdin();
    // Well within the dialog's own bound of 60 s.
    EXPECT_EQ(server->waitExit(patience), exitCode(0));
    EXPECT_NE(server->stderrSoFar().find("zentu-capture: streamstart failed: stopped waiting for "
                                         "the desktop's answer: the program is ending\n"),
              std::string::npos)
        << server->stderrSoFar();
    EXPECT_TRUE(dialog_->isGone(patience));
}

TEST_F(BinaryServerOnGnome, StreamEndedByTheDesktopIsReportedAndLaterCommandsAreAnswered) {
    const std::string id = displayId();
    const std::unique_ptr<Process> server = start({"--server"});
    grantInServer(*server, id);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(isOkReply(command(*server, "streamstart " + id + " 0 0 400 300 400 300")));
    ASSERT_TRUE(decodePng(command(*server, "streamframe"))) << server->stderrSoFar();

    // Mutter lets only a session's owner stop it; the owner of the binary's cast is the portal's
    // GNOME backend, and its casts end when it goes, as when the user stops sharing.
    desktop_->restartPortal();
    EXPECT_TRUE(server->awaitStderr("zentu-capture: stream error: ")) << server->stderrSoFar();

    // A screenshot starts a new cast from the saved token, without a dialog.
    std::future<bool> dialogShown = answerDialog([](ShareDialog& d) { return d.appears(3000ms); });
    const std::optional<DecodedImage> shot = decodePng(command(*server, id));
    EXPECT_FALSE(dialogShown.get());
    ASSERT_TRUE(shot) << server->stderrSoFar();
    EXPECT_EQ(shot->width, gnomeMonitorWidth);
    // And so does a new stream.
    ASSERT_TRUE(isOkReply(command(*server, "streamstart " + id + " 0 0 400 300 400 300")));
    EXPECT_TRUE(decodePng(command(*server, "streamframe"))) << server->stderrSoFar();

    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0)) << server->stderrSoFar();
}

} // namespace
} // namespace zentu::test
