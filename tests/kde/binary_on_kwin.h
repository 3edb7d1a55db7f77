#pragma once

// What the end-to-end tests of the real binary on KDE Plasma share: one private headless KWin
// with two outputs per test program, the .desktop file that authorises the binary (placed and
// removed by the tests), and windows of the tests' own Wayland client, found where KWin placed
// them through the binary's own window list.

#include "tests/kde/kwin_session.h"
#include "tests/support/process.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::test {

inline constexpr int kdeOutputWidth = 1280;
inline constexpr int kdeOutputHeight = 720;

// How one run of the binary ended and what it wrote.
struct KWinRun {
    std::optional<ExitStatus> status;
    std::string out;
    std::string err;
};

// A window of the test client and its frame as KWin lists it, in layout pixels.
struct ListedWindow {
    std::unique_ptr<Process> process;
    int x = 0, y = 0, width = 0, height = 0;
};

class BinaryOnKWin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { startDesktop(2); }
    static void TearDownTestSuite();
    // Starts the suite's private KWin with `outputCount` outputs side by side, each at `scale`,
    // and the portal.
    static void startDesktop(int outputCount, double scale = 1.0);

    // Places (or removes) the .desktop file naming the binary and waits until KWin has taken it
    // in, as the binary's accessibility answer shows.
    static void authorised(bool yes);

    // Starts zentu-capture (the build's, or the copy at `binary`) on the session with the
    // arguments.
    static std::unique_ptr<Process> start(std::vector<std::string> arguments,
                                          const std::string& binary = ZENTU_CAPTURE_BINARY);
    // Runs zentu-capture to its end, with `input` on its stdin.
    static KWinRun run(std::vector<std::string> arguments, const std::string& input = {},
                       const std::string& binary = ZENTU_CAPTURE_BINARY);
    // The window list as the binary prints it.
    static std::string windowList();
    // The id of the display at layout position (x, 0), from --displaylist.
    static std::string displayIdAt(int x);

    // Opens a window of the test client in one colour with the title, and waits until the
    // binary's window list shows it; the frame is empty when it never did.
    static ListedWindow openWindow(std::uint32_t rgb, int width, int height,
                                   const std::string& title, std::vector<std::string> extra = {});

    static inline KWinSession* desktop_ = nullptr;
};

// The same on a KWin with one output.
class BinaryOnOneOutputKWin : public BinaryOnKWin {
  protected:
    static void SetUpTestSuite() { startDesktop(1); }
};

// How KWin composites ("gl2", "qpainter", ...), as its Compositing interface says; empty when it
// does not answer. Without a DRM render node KWin 6 composites with QPainter, and then cancels
// every ScreenShot2 call: the tests of pictures cannot run there.
std::string kwinCompositingType();

// Skips the calling test where KWin composites with QPainter, saying why.
#define ZENTU_SKIP_WITHOUT_KWIN_PICTURES()                                                         \
    do {                                                                                           \
        if (::zentu::test::kwinCompositingType() == "qpainter") {                                  \
            GTEST_SKIP() << "KWin composites with QPainter here (no DRM render node), and then "   \
                            "cancels every ScreenShot2 call";                                      \
        }                                                                                          \
    } while (false)

// The text of the colour 0xRRGGBB as the test client takes it.
std::string kdeColourArgument(std::uint32_t rgb);

} // namespace zentu::test
