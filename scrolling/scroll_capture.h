#pragma once

#include "analysis/step_controller.h"
#include "capture/diagnostics.h"
#include "capture/display_screenshot.h"
#include "capture/encode/spool_file.h"
#include "capture/platform.h"
#include "scrolling/scroll_direction.h"
#include "scrolling/settling_frames.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace zentu {

// A rectangle of a display, in the display's own coordinates (the layout's, with the origin at the
// display's top-left), to capture by scrolling it.
struct ScrollCaptureRequest {
    std::uint32_t displayId = 0;
    double x = 0, y = 0, w = 0, h = 0;
    int maxSteps = 100;
    // The size the page comes at: every pixel the display shows of the rectangle (native), or
    // scaled to the rectangle's size in the layout. The capture itself always runs on the
    // display's own pixels, where content moves by whole rows at whole scales. A tall screenshot
    // is for reading, so it keeps every pixel by default.
    DefaultSize pixels = DefaultSize::native;
    // Follow mode: nothing is injected; the user or the host scrolls, and the capture watches
    // the region's frames and stitches them until it is stopped.
    bool follow = false;
    // Right: the horizontal wheel turns and the page grows to the right; the analysis then works
    // on frames turned about their diagonal, so a frozen first column and a vertical scrollbar
    // that does not move are what a frozen header and footer are downwards. A sideways page
    // comes at the display's own pixels.
    ScrollDirection direction = ScrollDirection::down;
    // Set: the window the window list names so is captured through its own pixels (its content,
    // the frame left out), so nothing passing over it comes into the page; the display and the
    // rectangle are then the window's.
    std::optional<std::string> windowId{};
};

// The wheel turns the scrollcapture command takes when none are asked for, and the most any
// capture takes whatever is asked (beyond that a capture is a runaway: the height limit ends it
// long before). --scroll-capture and scrollcapturestart take the most unless asked for fewer.
inline constexpr int defaultScrollCaptureSteps = 100;
inline constexpr std::int64_t maxScrollCaptureSteps = 100000;

// A finished scrolling capture: the PNG (in a spool file, copied out by the caller), which
// carries how the capture ended in a text chunk (scrolling/scroll_capture_record.h), and the same
// facts as values.
struct ScrolledPage {
    SpoolFile png;
    // The stitched rows, or columns of a sideways page.
    int rows = 0;
    int steps = 0;
    analysis::StopReason stoppedBecause = analysis::StopReason::endOfContent;

    // Only a capture that scrolled to the end of the content holds the whole page.
    bool whole() const { return stoppedBecause == analysis::StopReason::endOfContent; }
};

// How far a running capture has got, after each wheel turn.
struct ScrollProgress {
    // The capture has its first frame: what the region shows from now on is captured.
    bool started = false;
    int steps = 0;
    // Rows stitched so far, and the most the image may hold (the capture ends there).
    int rows = 0;
    int maxRows = 0;
    // What the last turn measured: whether its seam was verified, and the rows it moved.
    bool verified = false;
    int lastShift = 0;
    // Bytes of the PNG written so far.
    std::uint64_t encodedBytes = 0;
    // The newest stitched rows, valid during the call only (empty before the first stitch).
    ImageView newestRows;
};

// What a host holds of a running capture: a stop it may request (the capture then ends before
// its next turn and keeps what it verified), and where progress goes after each turn (on the
// capture's own thread).
struct ScrollCaptureControl {
    std::stop_token stop;
    std::function<void(const ScrollProgress&)> progress;
};

// Where a capture's time went, for the benchmark.
struct ScrollCaptureStats {
    std::chrono::steady_clock::duration total{};
    std::chrono::steady_clock::duration settling{};
};

// Captures the rectangle as one tall image: a live stream of it (the host's windows left out),
// the pointer parked near its right edge and the wheel turned there, each settled frame measured
// and verified, the verified frames stitched, the result encoded as PNG with its end record.
// Writes one line per wheel turn and a closing line. Fails, with the reason, when the display or
// the rectangle is not there, the stream cannot run or ends, a wheel turn is not delivered, or the
// window under the wheel closes during the capture.
Result<ScrolledPage> captureByScrolling(Platform& platform, DiagnosticSink& log,
                                        const ScrollCaptureRequest& request,
                                        const SettleTiming& timing = {},
                                        ScrollCaptureStats* stats = nullptr,
                                        const ScrollCaptureControl& control = {});

} // namespace zentu
