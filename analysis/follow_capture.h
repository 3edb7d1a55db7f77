#pragma once

#include "analysis/scroll_capture_session.h"
#include "analysis/stitched_row_sink.h"
#include "capture/image.h"
#include "capture/result.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace zentu::analysis {

// A region someone else scrolls (the user, the host), only watched.
class WatchedView {
  public:
    virtual ~WatchedView() = default;
    // The next frame the region shows after the one given last, or none once the stop was
    // requested; an error when the view fails (the display went away, the window closed).
    virtual Result<std::optional<ImageRef>> nextFrame(std::stop_token stop) = 0;
};

// What one frame of a followed region brought; the first report, before any frame, says the
// region is watched (no movement, verified).
struct FollowReport {
    // Movements stitched so far (from 1), and the frames that could not be placed.
    int movements = 0;
    int unplacedFrames = 0;
    // The movement, signed: positive towards later content.
    int shift = 0;
    bool verified = false;
    double equalFraction = 0.0;
    // Rows stitched after the frame, and the newest of them (valid during the report).
    int rows = 0;
    ImageView newestRows;
};

// The line a follow report gives on standard error (without the program's prefix). A sideways
// capture's frames are turned about their diagonal, so its rows are the page's columns and a
// movement down is one to the right.
std::string describe(const FollowReport& report, bool sideways = false);

// Follows a region that someone else scrolls, from its first frame until the stop is requested:
// every frame that differs from the last placed one is measured against it, forwards and
// backwards, by any amount up to a content area less the rows a seam needs, with the same seam
// verification as the wheel-driven capture (the first movement finds the frozen header, footer
// and scrollbar). A verified frame becomes the one the next is measured against, and whatever it
// shows below the rows stitched so far is stitched; a frame that fits nowhere (a fling past a
// whole screen, a frame caught mid-repaint) is counted and reported, never guessed, and the next
// frame is measured against the last placed one again, so the capture goes on once the region
// shows an overlap with it. Content above the first frame is not captured. Ends with
// stoppedByHost; fails only when the view or the sink fails, the view changes size, or the first
// frame cannot start an image within maxRows.
Result<ScrollCapture> runFollowCapture(WatchedView& view, const ImageRef& first, int maxRows,
                                       StitchedRowSink& sink,
                                       const std::function<void(const FollowReport&)>& report,
                                       std::stop_token stop);

} // namespace zentu::analysis
