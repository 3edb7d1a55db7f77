// The portal path end to end on headless mutter: consent through the share dialog (answered by
// clicking it through mutter), restore tokens, refusals, and streams the desktop ends.

#include "capture/wayland/pipewire/pipewire_error.h"
#include "capture/wayland/portal/portal_capture.h"
#include "capture/wayland/portal/portal_error.h"
#include "tests/gnome/bus_names.h"
#include "tests/gnome/gnome_session.h"
#include "tests/gnome/mutter_remote.h"

#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace zentu::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int monitorWidth = 1280;
constexpr int monitorHeight = 720;
// The whole virtual monitor, with its origin at (0, 0), so a point in a grabbed frame has the same
// coordinates as on the desktop.
constexpr Rect monitor{0, 0, monitorWidth, monitorHeight};

// Permission bits only: a regular file's mode 0100600 is masked to 0600. The struct starts zeroed,
// so a path that cannot be read gives 0, which matches none of the modes expected below.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// One desktop serves the whole suite, since it is made once in SetUpTestSuite. What must not carry
// over, the saved tokens, the mutter connection and the dialog driver, is renewed before each
// test.
class PortalCaptureOnMutter : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { desktop_ = new GnomeSession(monitorWidth, monitorHeight); }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
    }
    void SetUp() override {
        // Without this a token left by the previous test would restore its grant, and tests that
        // wait for the dialog would not see it.
        fs::remove_all(tokenDirectory());
        remote_ = std::make_unique<MutterRemote>();
        dialog_ = std::make_unique<ShareDialog>(*remote_, monitorWidth, monitorHeight);
    }
    // The dialog driver was built on a reference to the remote, so it goes first.
    void TearDown() override {
        dialog_.reset();
        remote_.reset();
    }

    static fs::path tokenDirectory() { return desktop_->tokenDirectory(); }
    static fs::path tokenFile() { return tokenDirectory() / screenOnlyGrantTokenName(); }
    // Reads up to the first whitespace, so a trailing newline is not part of the token. A missing
    // or unreadable file gives an empty string.
    static std::string tokenOnDisk() {
        std::string token;
        std::ifstream(tokenFile()) >> token;
        return token;
    }

    // Each call connects anew with its own store over the same directory. Two calls in one test
    // therefore stand for two runs of the program that have only the token file in common.
    static std::unique_ptr<portal::PortalCapture> capture(portal::PortalTimeouts timeouts = {}) {
        auto connected =
            portal::PortalCapture::connect(portal::RestoreTokenStore(tokenDirectory()), timeouts);
        EXPECT_TRUE(connected);
        return std::move(connected.value());
    }

    // Grabs the monitor while `answer` deals with the dialog on another thread.
    Result<ImageRef> grabAnswering(portal::PortalCapture& capture,
                                   const std::function<bool(ShareDialog&)>& answer,
                                   bool* answered = nullptr) {
        // The grab does not return until the dialog is dealt with, so the answer has to be under
        // way on another thread before the grab starts. The lambda borrows the locals by
        // reference, which holds because get() below joins it before this method returns.
        auto answering = std::async(std::launch::async, [&] { return answer(*dialog_); });
        Result<ImageRef> frame = capture.grab(monitor);
        const bool done = answering.get();
        if (answered != nullptr) {
            *answered = done;
        }
        return frame;
    }

    // The first grant, through the dialog, leaving a token on disk.
    void grantOnce() {
        // This service ends with the helper, so the calling test starts from the token on disk and
        // not from a live session.
        auto first = capture();
        bool answered = false;
        Result<ImageRef> frame = grabAnswering(
            *first, [](ShareDialog& d) { return d.shareMonitor(); }, &answered);
        ASSERT_TRUE(answered);
        ASSERT_TRUE(frame) << frame.error().localizedDescription();
        ASSERT_TRUE(fs::exists(tokenFile()));
    }

    // Static because gtest builds a new fixture object for each test, while the desktop has to
    // outlive them all.
    static GnomeSession* desktop_;
    std::unique_ptr<MutterRemote> remote_;
    std::unique_ptr<ShareDialog> dialog_;
};
GnomeSession* PortalCaptureOnMutter::desktop_ = nullptr;

// Covers the first run from an empty token directory: the dialog comes, sharing gives a full-size
// frame, and the token is left readable by its owner alone.
TEST_F(PortalCaptureOnMutter, FirstCaptureAsksAndKeepsTheTokenPrivately) {
    auto service = capture();
    bool answered = false;
    Result<ImageRef> frame = grabAnswering(
        *service, [](ShareDialog& d) { return d.shareMonitor(); }, &answered);
    ASSERT_TRUE(answered) << "the share dialog did not show or did not close";
    ASSERT_TRUE(frame) << frame.error().localizedDescription();
    EXPECT_EQ((*frame)->width(), monitorWidth);
    EXPECT_EQ((*frame)->height(), monitorHeight);
    // The portal's frame shows what mutter's own stream shows, dialog gone.
    ASSERT_TRUE(remote_->waitForFrame(
        [&](const Image& image) {
            // Two points near opposite corners are compared. Mutter's stream may still hold frames
            // from before the dialog closed, so this waits for a matching frame instead of judging
            // the first one.
            return pixelAt(image, 40, 40) == pixelAt(**frame, 40, 40) &&
                   pixelAt(image, 1200, 650) == pixelAt(**frame, 1200, 650);
        },
        patience));
    EXPECT_TRUE(portal::isPlausibleToken(tokenOnDisk()));
    // The owner may read and write the file and nobody else may open it; the directory likewise
    // admits only its owner.
    EXPECT_EQ(modeOf(tokenFile()), 0600u);
    EXPECT_EQ(modeOf(tokenDirectory()), 0700u);
}

// Compares one pixel in three places: a stream without the pointer, a stream with it, and the
// portal's frame. The portal has to agree with the first.
TEST_F(PortalCaptureOnMutter, FramesLeaveThePointerOut) {
    grantOnce();
    // A stream with the pointer drawn in shows where it is, against a still backdrop.
    MutterRemote withPointer(true);
    // The pixel sampled below, (602, 402), lies two pixels right of and below this position, so
    // the drawn pointer covers it.
    withPointer.moveTo(600, 400);
    Result<ImageRef> backdrop = remote_->consumer().newestFrame(patience);
    ASSERT_TRUE(backdrop);
    // Proves that the pointer is really drawn over the sampled pixel. Without this wait the last
    // check would also pass if the pointer had not arrived yet.
    ASSERT_TRUE(withPointer.waitForFrame(
        [&](const Image& image) {
            return pixelAt(image, 602, 402) != pixelAt(**backdrop, 602, 402);
        },
        patience));
    auto service = capture();
    // No one answers a dialog here; the token from grantOnce has to be enough.
    Result<ImageRef> frame = service->grab(monitor);
    ASSERT_TRUE(frame) << frame.error().localizedDescription();
    EXPECT_EQ(pixelAt(**frame, 602, 402), pixelAt(**backdrop, 602, 402));
}

TEST_F(PortalCaptureOnMutter, LaterRunsRestoreWithoutADialogFromTheSavedToken) {
    grantOnce();
    // Twice: the token each restore hands back (new or the same) is what the next run uses.
    for (int run = 0; run < 2; ++run) {
        // A new service per run, so nothing held in memory can stand in for the token.
        auto service = capture();
        // The watch runs beside the grab, as a dialog could come and go while the grab blocks. The
        // get() below waits for the watch to finish, so a dialog that shows late within the three
        // seconds still fails the test.
        auto dialogShown = std::async(std::launch::async, [&] { return dialog_->appears(3000ms); });
        Result<ImageRef> frame = service->grab(monitor);
        ASSERT_TRUE(frame) << frame.error().localizedDescription();
        EXPECT_FALSE(dialogShown.get()) << "run " << run;
        EXPECT_TRUE(portal::isPlausibleToken(tokenOnDisk()));
        EXPECT_EQ(modeOf(tokenFile()), 0600u);
    }
}

// Both grabs use the same service, which shows that a refusal is not held against later commands
// and does not need a new connection.
TEST_F(PortalCaptureOnMutter, RefusalIsAnErrorAndTheNextCommandAsksAgain) {
    auto service = capture();
    bool answered = false;
    Result<ImageRef> refused = grabAnswering(
        *service, [](ShareDialog& d) { return d.cancel(); }, &answered);
    ASSERT_TRUE(answered);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().localizedDescription(),
              std::string(portal::notGrantedText) + " (the user refused)");
    EXPECT_EQ(refused.error().kind, ErrorKind::notGranted);
    // A refusal grants nothing, so there must be nothing on disk to restore from.
    EXPECT_FALSE(fs::exists(tokenFile()));

    Result<ImageRef> granted = grabAnswering(
        *service, [](ShareDialog& d) { return d.shareMonitor(); }, &answered);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(granted) << granted.error().localizedDescription();
}

TEST_F(PortalCaptureOnMutter, UnansweredDialogFailsAfterTheBoundAndGoesAway) {
    portal::PortalTimeouts timeouts;
    // Long enough for the dialog to show on a loaded machine.
    timeouts.dialog = 4000ms;
    // Only the dialog's bound is changed; the other timeouts keep their defaults.
    auto service = capture(timeouts);
    auto dialogShown = std::async(std::launch::async, [&] { return dialog_->appears(patience); });
    Result<ImageRef> frame = service->grab(monitor);
    ASSERT_TRUE(dialogShown.get());
    ASSERT_FALSE(frame);
    // The same error kind as a refusal, but without the "(the user refused)" ending, since nobody
    // answered.
    EXPECT_EQ(frame.error().localizedDescription(), portal::notGrantedText);
    EXPECT_EQ(frame.error().kind, ErrorKind::notGranted);
    // The request was closed, and its dialog with it.
    EXPECT_TRUE(dialog_->isGone(patience));
}

// The signal is shared with the service and fired from the test's thread while the grab waits on
// another. The first half ends a wait in progress, the second shows that the fired signal goes on
// counting for later grabs.
TEST_F(PortalCaptureOnMutter, GivingUpEndsTheDialogWaitAtOnceAndLaterOnesAskNothing) {
    std::shared_ptr<WakeSignal> giveUp = WakeSignal::create().value();
    auto connected =
        portal::PortalCapture::connect(portal::RestoreTokenStore(tokenDirectory()), {}, giveUp);
    ASSERT_TRUE(connected);
    portal::PortalCapture& service = *connected.value();
    auto grabbing = std::async(std::launch::async, [&] { return service.grab(monitor); });
    // Firing before the dialog is up would test a grab that never began to wait, which is the case
    // of the next test.
    ASSERT_TRUE(dialog_->appears(patience));
    giveUp->notify();
    // Well within the dialog's own bound.
    ASSERT_EQ(grabbing.wait_for(patience), std::future_status::ready);
    Result<ImageRef> frame = grabbing.get();
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().localizedDescription(), portal::stoppedWaitingText);
    EXPECT_EQ(frame.error().kind, ErrorKind::stoppedWaiting);
    EXPECT_TRUE(dialog_->isGone(patience));

    // Nothing resets the signal, so the second grab must fail with the same text, and no dialog
    // may show during these two seconds.
    auto dialogShown = std::async(std::launch::async, [&] { return dialog_->appears(2000ms); });
    Result<ImageRef> later = service.grab(monitor);
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().localizedDescription(), portal::stoppedWaitingText);
    EXPECT_FALSE(dialogShown.get());
}

// The signal is fired before the service even connects, with a valid token on disk. Giving up is
// not a refusal, so the token must stay as it was for the next run.
TEST_F(PortalCaptureOnMutter, GivingUpKeepsTheSavedToken) {
    grantOnce();
    const std::string token = tokenOnDisk();
    std::shared_ptr<WakeSignal> giveUp = WakeSignal::create().value();
    giveUp->notify();
    auto connected =
        portal::PortalCapture::connect(portal::RestoreTokenStore(tokenDirectory()), {}, giveUp);
    ASSERT_TRUE(connected);
    Result<ImageRef> frame = connected.value()->grab(monitor);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().localizedDescription(), portal::stoppedWaitingText);
    EXPECT_EQ(tokenOnDisk(), token);
}

// A way to damage the token file. The function gets the path of a file that does not exist yet, in
// a directory that does.
struct TokenFileCase {
    const char* name;
    std::function<void(const fs::path&)> spoil;
};

// Found by gtest through the argument's namespace; failures then show the case's name instead of
// the raw bytes of the struct.
void PrintTo(const TokenFileCase& c, std::ostream* out) {
    *out << c.name;
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SpoiledTokenFile : public PortalCaptureOnMutter,
                         public ::testing::WithParamInterface<TokenFileCase> {};

TEST_P(SpoiledTokenFile, AsksAgainAndSavesAFreshToken) {
    // SetUp removed the directory, and an ofstream does not create missing parents.
    fs::create_directories(tokenDirectory());
    GetParam().spoil(tokenFile());
    auto service = capture();
    bool answered = false;
    Result<ImageRef> frame = grabAnswering(
        *service, [](ShareDialog& d) { return d.shareMonitor(); }, &answered);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(frame) << frame.error().localizedDescription();
    EXPECT_TRUE(portal::isPlausibleToken(tokenOnDisk()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpoiledTokenFile,
    ::testing::Values(
        TokenFileCase{"garbage",
                      [](const fs::path& file) {
                          std::ofstream(file, std::ios::binary) << std::string("\x01\xfe\n\n", 4);
                      }},
        // A well-formed token the portal never handed out: it shows the dialog instead.
        TokenFileCase{"stale",
                      [](const fs::path& file) {
                          std::ofstream(file) << "00000000-0000-4000-8000-000000000000\n";
                      }},
        TokenFileCase{"unreadable",
                      [](const fs::path& file) {
                          // The temporary stream closes the file at the end of this statement,
                          // before the mode is taken away; a file with mode 0 could not be opened
                          // for writing by an ordinary user.
                          std::ofstream(file) << "abc\n";
                          ::chmod(file.c_str(), 0);
                          // As root the mode is no bar; a file that cannot be opened is.
                          if (::geteuid() == 0) {
                              // A symlink cannot be created over an existing path, so the file
                              // goes first. The link's target lies in a missing directory, so
                              // opening it fails for root too.
                              fs::remove(file);
                              fs::create_symlink("/nonexistent/token", file);
                          }
                      }}),
    [](const ::testing::TestParamInfo<TokenFileCase>& info) {
        return std::string(info.param.name);
    });

// The saved token has to outlive the portal process: the held stream must report its end, and the
// same service must then recover by itself.
TEST_F(PortalCaptureOnMutter, StreamEndedByTheDesktopFailsThenTheNextGrabStartsAgain) {
    grantOnce();
    auto service = capture();
    Result<std::shared_ptr<const pipewire::PipeWireConsumer>> stream =
        service->monitorStream(monitor);
    ASSERT_TRUE(stream) << stream.error().localizedDescription();
    // A frame must have come before the restart, so that the error below means a running stream
    // ended and not one that failed to start.
    ASSERT_TRUE((*stream)->newestFrame(patience));
    // Mutter lets only a session's owner stop it; the owner here is the portal's GNOME backend,
    // and a backend that goes away takes its casts with it, as when the desktop restarts.
    desktop_->restartPortal();
    // The number asked for is 2^64 - 2, beyond any frame a stream will count to, so a late frame
    // cannot satisfy the wait. The error passed in has the domain "test", which lets the domain
    // check tell it from the stream's own error.
    Result<pipewire::NumberedFrame> ended =
        (*stream)->frames().frameAfter(~std::uint64_t{0} - 1, patience, Error{"test", 0, "on"});
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().domain, pipewire::pipeWireDomain);
    // The saved token restores a new session from the restarted portal, without a dialog.
    Result<ImageRef> again = service->grab(monitor);
    ASSERT_TRUE(again) << again.error().localizedDescription();
}

// Sharing the screen and granting the pointer are separate answers in one dialog. This goes
// through both on one service: first the screen alone, then the pointer too.
TEST_F(PortalCaptureOnMutter, ScrollWithoutInteractionIsNotDeliveredAndSaysWhy) {
    auto service = capture();
    // A fresh service with no token has no permission to send input, and asking about it must not
    // need a dialog.
    EXPECT_FALSE(service->inputPermitted());
    auto answering = std::async(std::launch::async, [&] { return dialog_->shareMonitor(); });
    // Shared with "Allow remote interaction" left off: the session has no pointer.
    const std::optional<std::string> why = service->scroll(monitor, 100, 100, -240);
    ASSERT_TRUE(answering.get());
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "input was not delivered: the desktop did not grant the pointer");
    EXPECT_FALSE(service->inputPermitted());
    // Nothing remembered counts as a pointer grant for a later process either.
    EXPECT_FALSE(capture()->inputPermitted());

    // The next scroll asks again, and this time the pointer is granted.
    answering = std::async(std::launch::async, [&] { return dialog_->shareWithInteraction(); });
    // An empty optional means the scroll was delivered; a text is the reason it was not.
    const std::optional<std::string> again = service->scroll(monitor, 100, 100, -240);
    ASSERT_TRUE(answering.get()) << "the next scroll did not ask again";
    EXPECT_FALSE(again) << *again;
    EXPECT_TRUE(service->inputPermitted());
}

TEST_F(PortalCaptureOnMutter, ScrollWithInteractionGrantedIsDelivered) {
    auto service = capture();
    auto answering =
        std::async(std::launch::async, [&] { return dialog_->shareWithInteraction(); });
    // The scroll blocks on the dialog as a grab does, so the answer is already running on its own
    // thread.
    const std::optional<std::string> why = service->scroll(monitor, 100, 100, -240);
    ASSERT_TRUE(answering.get());
    EXPECT_FALSE(why) << *why;
    EXPECT_TRUE(service->inputPermitted());
    // The grant is held: the next scroll asks nothing.
    auto dialogShown = std::async(std::launch::async, [&] { return dialog_->appears(2000ms); });
    // A different point and direction, under the same grant. The watch started above runs its full
    // two seconds, whether or not the scroll returns sooner.
    EXPECT_FALSE(service->scroll(monitor, 200, 200, 120));
    EXPECT_FALSE(dialogShown.get());
}

// The reason is put together from three parts: that input was not delivered, the portal's pointer
// text, and who refused. Here the whole dialog is cancelled, unlike the case where the screen is
// shared without the pointer.
TEST_F(PortalCaptureOnMutter, RefusedScrollIsNotDeliveredAndSaysWhy) {
    auto service = capture();
    auto answering = std::async(std::launch::async, [&] { return dialog_->cancel(); });
    const std::optional<std::string> why = service->scroll(monitor, 100, 100, -120);
    ASSERT_TRUE(answering.get());
    ASSERT_TRUE(why);
    EXPECT_EQ(*why, "input was not delivered: " + std::string(portal::pointerNotGrantedText) +
                        " (the user refused)");
}

} // namespace
} // namespace zentu::test
