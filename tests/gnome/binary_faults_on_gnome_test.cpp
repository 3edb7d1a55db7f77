// What the desktop throws at the real binary's server on GNOME: PipeWire killed under a stream,
// the restore token deleted, made unreadable or replaced by garbage between commands, and a share
// dialog nobody answers. Every command is answered in order (errors with their reason), nothing
// waits past its bound, the first command once the desktop is back works, and the server ends
// with status 0 at the end of its input. These cases restart parts of the desktop, so they have
// a desktop of their own.

#include "capture/wayland/portal/portal_error.h"
#include "capture/wayland/portal/restore_token_store.h"
#include "tests/gnome/binary_on_gnome.h"
#include "tests/support/decoded_image.h"
#include "tests/support/reply_frames.h"

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zentu::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class ServerFaultsOnGnome : public BinaryOnGnome {
  protected:
    // A capture request of the monitor whose dialog is answered with Share; true when the
    // dialog showed and the reply is the monitor's PNG.
    bool captureAskingTheUser(Process& server, const std::string& id) {
        std::future<bool> answered = answerDialog([](ShareDialog& d) { return d.shareMonitor(); });
        const std::optional<DecodedImage> shot = decodePng(command(server, id, patienceWithDialog));
        return answered.get() && shot && shot->width == gnomeMonitorWidth;
    }
    // A capture request answered from the session or token at hand, with no dialog.
    static bool captureWithoutDialog(Process& server, const std::string& id) {
        const std::optional<DecodedImage> shot = decodePng(command(server, id));
        return shot && shot->width == gnomeMonitorWidth;
    }
};

// PipeWire's end ends the stream, with its reason; the server keeps its last frame, and once
// PipeWire is back the screen is cast again without a dialog.
TEST_F(ServerFaultsOnGnome, PipeWireKilledUnderAStreamIsReportedAndTheServerCarriesOn) {
    const std::string id = displayId();
    const std::unique_ptr<Process> server = start({"--server"});
    ASSERT_TRUE(captureAskingTheUser(*server, id)) << server->stderrSoFar();
    ASSERT_TRUE(isOkReply(command(*server, "streamstart " + id + " 0 0 400 300 400 300")));
    const std::string lastFrame = command(*server, "streamframe");
    ASSERT_TRUE(decodePng(lastFrame)) << server->stderrSoFar();

    ASSERT_EQ(::kill(desktop_->pipeWirePid(), SIGKILL), 0);
    EXPECT_TRUE(server->awaitStderr("zentu-capture: stream error: ")) << server->stderrSoFar();
    EXPECT_TRUE(command(*server, "streamframe") == lastFrame) << "not the last frame";

    desktop_->restartPipeWire();
    EXPECT_TRUE(captureWithoutDialog(*server, id)) << server->stderrSoFar();
    ASSERT_TRUE(isOkReply(command(*server, "streamstart " + id + " 0 0 400 300 400 300")));
    EXPECT_TRUE(decodePng(command(*server, "streamframe"))) << server->stderrSoFar();
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0)) << server->stderrSoFar();
}

struct TokenSpoil {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    // Runs the server without root's power to read any file (as root only).
    bool withoutFileOverride = false;
};
void PrintTo(const TokenSpoil& c, std::ostream* out) {
    *out << c.name;
}

class TokenSpoiledBetweenCommands : public ServerFaultsOnGnome,
                                    public ::testing::WithParamInterface<TokenSpoil> {};

// The spoiled token matters once the server needs a new session: the portal's restart ends the
// one it holds. The next capture asks the user again, and a fresh token replaces the spoiled one.
TEST_P(TokenSpoiledBetweenCommands, NextSessionAsksAgainAndSavesAFreshToken) {
    const std::string id = displayId();
    std::vector<std::string> launcher;
    if (GetParam().withoutFileOverride && ::geteuid() == 0) {
        launcher = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
    }
    const std::unique_ptr<Process> server = start({"--server"}, launcher);
    ASSERT_TRUE(captureAskingTheUser(*server, id)) << server->stderrSoFar();
    const std::string granted = tokenOnDisk();

    GetParam().spoil(tokenFile());
    EXPECT_TRUE(captureWithoutDialog(*server, id)) << server->stderrSoFar();
    desktop_->restartPortal();
    EXPECT_TRUE(captureAskingTheUser(*server, id)) << server->stderrSoFar();
    const std::string fresh = tokenOnDisk();
    EXPECT_TRUE(portal::isPlausibleToken(fresh)) << fresh;
    EXPECT_NE(fresh, granted);
    struct stat status {};
    ASSERT_EQ(::stat(tokenFile().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0)) << server->stderrSoFar();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TokenSpoiledBetweenCommands,
    ::testing::Values(TokenSpoil{"deleted", [](const fs::path& file) { fs::remove(file); }},
                      TokenSpoil{"unreadable",
                                 [](const fs::path& file) { ::chmod(file.c_str(), 0); }, true},
                      TokenSpoil{"garbage",
                                 [](const fs::path& file) {
                                     std::ofstream(file, std::ios::binary | std::ios::trunc)
                                         << std::string("\x01\xfe\x00garbage\n\n", 12);
                                 }}),
    [](const ::testing::TestParamInfo<TokenSpoil>& info) { return std::string(info.param.name); });

// Nobody answers the dialog: the capture fails with the reason once the 60 s bound has passed,
// the dialog goes away, and the next command is answered at once.
TEST_F(ServerFaultsOnGnome, UnansweredDialogFailsTheCaptureAtTheBoundAndTheServerGoesOn) {
    const std::string id = displayId();
    const std::unique_ptr<Process> server = start({"--server"});
    const auto started = Clock::now();
    ASSERT_TRUE(server->writeStdin(id + "\n"));
    ASSERT_TRUE(dialog_->appears(patience));
    const std::optional<std::string> reply = readReplyFrame(*server, patienceWithDialog);
    const double waited = secondsSince(started);
    ASSERT_TRUE(reply) << server->stderrSoFar();
    EXPECT_TRUE(isErrorReply(*reply));
    EXPECT_GE(waited, 55.0);
    EXPECT_LE(waited, 75.0);
    EXPECT_NE(server->stderrSoFar().find(portal::notGrantedText), std::string::npos)
        << server->stderrSoFar();
    EXPECT_TRUE(dialog_->isGone(patience));
    EXPECT_TRUE(isOkReply(command(*server, "streamstop")));
    server->closeStdin();
    EXPECT_EQ(server->waitExit(), exitCode(0)) << server->stderrSoFar();
}

} // namespace
} // namespace zentu::test
