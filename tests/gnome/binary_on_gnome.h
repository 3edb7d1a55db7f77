#pragma once

// What the end-to-end tests of the real binary on GNOME share: one private headless mutter with
// the portal per test program, mutter's own remote session for seeing the screen and answering
// the share dialogs, and windows of the tests' own Wayland client, found where mutter put them.

#include "tests/gnome/gnome_session.h"
#include "tests/gnome/mutter_remote.h"
#include "tests/support/process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::test {

inline constexpr int gnomeMonitorWidth = 1280;
inline constexpr int gnomeMonitorHeight = 720;
// A command that shows a share dialog waits for the user for up to 60 s; the test answers well
// within that, but clicking through the dialog on a loaded machine takes a while.
inline constexpr std::chrono::milliseconds patienceWithDialog{90000};

// A rectangle of the screen, in monitor pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool contains(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

// The bounding box of the pixels of exactly the colour 0xRRGGBB; none when it shows nowhere.
std::optional<ScreenArea> areaOfColour(const Image& image, std::uint32_t rgb);

// A window of the test client (its stdin takes "color RRGGBB"; it reports wheel clicks on
// stdout) and where mutter shows it.
struct ShownWindow {
    std::unique_ptr<Process> process;
    ScreenArea area;
};

// How one run of the binary ended and what it wrote.
struct BinaryRun {
    std::optional<ExitStatus> status;
    std::string out;
    std::string err;
};

class BinaryOnGnome : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Every test starts with no token on disk, so the first capture asks.
    void SetUp() override;
    void TearDown() override;

    // Starts zentu-capture on the desktop with the arguments; a `launcher` (a program and its
    // arguments) runs it when given.
    static std::unique_ptr<Process> start(std::vector<std::string> arguments,
                                          std::vector<std::string> launcher = {});
    // Runs zentu-capture to its end.
    static BinaryRun run(std::vector<std::string> arguments,
                         std::vector<std::string> launcher = {});
    // The id of the monitor, from --displaylist.
    static std::string displayId();
    // Sends a server command and gives its reply; empty (an error reply) when none came.
    static std::string command(Process& server, const std::string& line,
                               std::chrono::milliseconds timeout = patience);

    // Deals with the next dialog on another thread, `how` being one of ShareDialog's answers;
    // the future says whether the dialog showed and closed.
    std::future<bool> answerDialog(std::function<bool(ShareDialog&)> how);
    // The first grant: a screenshot run whose dialog is answered with Share, leaving a token.
    void grantScreenCast();

    // Opens a window of the test client, `width` x `height` in one colour, and waits until mutter
    // shows it whole; its area is none when it did not show.
    ShownWindow openWindow(std::uint32_t rgb, int width, int height);
    // Opens a window of the test client, `width` x `height`, showing the top of its tall page
    // (`pageHeight` rows, `stepPx` per wheel click), and waits until mutter shows it whole.
    ShownWindow openPage(int width, int height, int pageHeight, int stepPx);

    static std::filesystem::path tokenFile();
    static std::string tokenOnDisk();

    // Starts the test client with the arguments and waits until mutter shows the pixels of
    // colour `rgb` as a `width` x `height` box.
    ShownWindow showWindow(std::vector<std::string> arguments, std::uint32_t rgb, int width,
                           int height);

    static inline GnomeSession* desktop_ = nullptr;
    std::unique_ptr<MutterRemote> remote_;
    std::unique_ptr<ShareDialog> dialog_;
};

// The text of the colour 0xRRGGBB as the test client takes it.
std::string colourArgument(std::uint32_t rgb);

} // namespace zentu::test
