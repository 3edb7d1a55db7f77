#include "scrolling/scroll_capture.h"

#include "analysis/follow_capture.h"
#include "analysis/scroll_capture_session.h"
#include "capture/common/output_pixels.h"
#include "capture/region_stream.h"
#include "scrolling/layout_size_rows.h"
#include "scrolling/parked_pointer.h"
#include "scrolling/png_row_sink.h"
#include "scrolling/scroll_capture_record.h"
#include "scrolling/scroll_points.h"
#include "scrolling/transposed_frame.h"
#include "scrolling/wheel_place.h"
#include "scrolling/whole_row_clicks.h"
#include "scrolling/window_region.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace zentu {
namespace {

// The stream's own units per wheel click, as the scroll command counts them.
constexpr std::int32_t unitsPerClick = 120;
// Clicks that an application merges when they come in one burst go this far apart: GTK's
// scrollbar animates a click over 200 ms and starts the next from where the animation stands, so
// at this distance each click adds its whole step.
constexpr std::chrono::milliseconds pacedClickInterval{200};
// Smaller regions hold too little to measure a scroll in.
constexpr double minRegionSide = 32;

bool windowPresent(const ShareableContent& content, std::uint32_t id) {
    for (const Window& window : content.windows) {
        if (window.id == id && window.onScreen) {
            return true;
        }
    }
    return false;
}

// Fails once the watched window (when there is one) is no longer on screen.
Status checkWindowShown(Platform& platform, std::optional<std::uint32_t> window) {
    if (!window) {
        return Done{};
    }
    ContentReply reply = platform.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    if (!windowPresent(*reply.content, *window)) {
        return Error::own("the window under the region closed during the capture");
    }
    return Done{};
}

Status checkRegion(const Display& display, const ScrollCaptureRequest& request) {
    const bool finite = std::isfinite(request.x) && std::isfinite(request.y) &&
                        std::isfinite(request.w) && std::isfinite(request.h);
    if (!finite || request.w < minRegionSide || request.h < minRegionSide || request.x < 0 ||
        request.y < 0 || request.x + request.w > display.width ||
        request.y + request.h > display.height) {
        return Error::own("the region must lie inside display " +
                          std::to_string(request.displayId) + " and be at least 32 x 32");
    }
    return Done{};
}

// The region in whole display pixels, streamed at the display's own pixels (its size in the
// layout times the scale, each edge rounded as the compositor draws it).
StreamRegion wholePixelRegion(const Display& display, const ScrollCaptureRequest& request) {
    const Rect layout{static_cast<std::int64_t>(std::round(request.x)),
                      static_cast<std::int64_t>(std::round(request.y)),
                      static_cast<std::int64_t>(std::round(request.w)),
                      static_cast<std::int64_t>(std::round(request.h))};
    const Rect pixels = outputPixelsOf(layout, display.scale, display.scale);
    return StreamRegion{static_cast<double>(layout.x),
                        static_cast<double>(layout.y),
                        static_cast<double>(layout.width),
                        static_cast<double>(layout.height),
                        pixels.width,
                        pixels.height};
}

// The frame as the analysis takes it: turned about its diagonal for a sideways capture, so that
// the movement it measures is always a vertical one.
Result<ImageRef> orientedFrame(const ImageRef& frame, ScrollDirection direction) {
    if (direction == ScrollDirection::down || !frame) {
        return frame;
    }
    ImageRef turned = transposedFrame(frame->view());
    if (!turned) {
        return Error::own("no memory to turn a frame of the sideways capture");
    }
    return turned;
}

Rect rootAreaOf(const Display& display, const StreamSettings& settings) {
    return Rect{display.x + static_cast<std::int64_t>(settings.sourceX),
                display.y + static_cast<std::int64_t>(settings.sourceY),
                static_cast<std::int64_t>(settings.sourceWidth),
                static_cast<std::int64_t>(settings.sourceHeight)};
}

// The region as the capture loop sees it: the wheel turned at its wheel point with the pointer
// parked there, then its frame once it has come to rest; and the window under it watched (by
// its id, which lasts as long as the window), so that a window closing mid-capture ends the
// capture with an error instead of stitching the desktop behind it.
class StreamedRegion final : public analysis::ScrolledView {
  public:
    StreamedRegion(Platform& platform, const SettlingFrames& frames, const Rect& area,
                   const Display& display, std::optional<std::uint32_t> window,
                   const SettleTiming& timing, ScrollDirection direction)
        : platform_(platform), frames_(frames), area_(area), screen_(display.screen),
          wheel_(wheelPoint(area)), away_(pointerAwayPoint(area, display)), window_(window),
          timing_(timing), parked_(platform, wheel_), scale_(display.scale),
          clicksPerStep_(wholeRowClicks(display.scale)), direction_(direction) {}

    std::optional<analysis::StopReason> prepareTurn() override {
        if (!window_) {
            return std::nullopt;
        }
        // Without a window list the wheel stays where it is; a failing one shows at the settle.
        ContentReply reply = platform_.shareableContent();
        // A window that went is an error the settle after the turn reports, not a cover.
        if (!reply.content || !windowPresent(*reply.content, *window_)) {
            return std::nullopt;
        }
        const std::optional<RootPoint> free =
            uncoveredWheelPoint(*reply.content, screen_, *window_, area_);
        if (!free) {
            return analysis::StopReason::windowCovered;
        }
        if (*free != wheel_) {
            wheel_ = *free;
            (void)parked_.moveTo(wheel_);
        }
        return std::nullopt;
    }

    // A display at a fractional scale shows its clients' buffers resampled.
    bool resampled() const override { return !isWholeScale(scale_); }

    // Each click the capture plans is this many wheel clicks: as many as move whole rows of the
    // display's pixels (see whole_row_clicks.h).
    int clicksPerStep() const { return clicksPerStep_; }
    void halveClickGroup() override { clicksPerStep_ = std::max(1, clicksPerStep_ / 2); }

    Result<ImageRef> scrollAndSettle(const analysis::ScrollStep& step) override {
        const bool first = turns_++ == 0;
        return turnAndSettle(
            step, first ? timing_.firstTurnChange : learnedWait(timing_.firstChange, 3), !first);
    }

    Result<std::optional<ImageRef>> awaitFurtherChange() override {
        Result<SettlingFrames::Settled> settled =
            frames_.settle(seen_, learnedWait(timing_.recheck, 2), timing_, &settling);
        if (!settled) {
            return settled.error();
        }
        if (!settled->changed) {
            return std::optional<ImageRef>();
        }
        seen_ = settled->count;
        if (Status present = checkWindow(); !present) {
            return present.error();
        }
        Result<ImageRef> frame = orientedFrame(settled->image, direction_);
        if (!frame) {
            return frame.error();
        }
        return std::optional<ImageRef>(*frame);
    }

    Result<std::optional<ImageRef>> awaitLateChange() override {
        Result<SettlingFrames::Settled> settled =
            frames_.settle(seen_, endProofWait(), timing_, &settling);
        if (!settled) {
            return settled.error();
        }
        if (!settled->changed) {
            return std::optional<ImageRef>();
        }
        Result<ImageRef> frame = settledImage(std::move(settled));
        if (!frame) {
            return frame.error();
        }
        return std::optional<ImageRef>(*frame);
    }

    Result<ImageRef> confirmingTurn(const analysis::ScrollStep& step) override {
        return turnAndSettle(step, endProofWait(), true);
    }

    bool answersInTime() const override {
        return timing_.endProofFactor * slowestLaterResponse_ <= timing_.endProofMax;
    }

    Result<ImageRef> awaitOverlayGone() override { return settleFrom(seen_, timing_.overlay); }

    Result<ImageRef> movePointerAway() override {
        if (!parked_.moveTo(away_)) {
            return orientedFrame(frames_.latest().image, direction_);
        }
        return settleFrom(seen_, timing_.pointerMoved);
    }

    // The frame the capture starts from: the first the stream delivers, once the region has
    // shown what parking the pointer changed.
    Result<ImageRef> firstFrame() {
        const SettlingFrames::Snapshot first =
            frames_.waitBeyond(0, SettlingFrames::Clock::now() + timing_.max);
        if (first.stopError) {
            return *first.stopError;
        }
        if (!first.image) {
            return Error::own("the stream delivered no frame");
        }
        return settleFrom(first.count, timing_.pointerMoved);
    }

    std::chrono::steady_clock::duration settling{};

  private:
    // Turns the wheel by the step and gives the frame at rest, waiting up to firstChange for the
    // turn's first change; learns how long the application took to answer (for the proof of an
    // end too unless this is the very first turn, which an application that has just started
    // may take much longer to answer than any later one).
    Result<ImageRef> turnAndSettle(const analysis::ScrollStep& step,
                                   std::chrono::milliseconds firstChange, bool teachesEndProof) {
        const std::uint64_t seen = frames_.latest().count;
        // An undelivered turn would look like the end of the content: it ends the capture.
        if (Status delivered = turnWheelFor(step); !delivered) {
            return delivered.error();
        }
        Result<SettlingFrames::Settled> settled =
            frames_.settle(seen, firstChange, timing_, &settling);
        if (settled && settled->firstSweepAfter) {
            slowestResponse_ = std::max(slowestResponse_, *settled->firstSweepAfter);
            if (teachesEndProof) {
                slowestLaterResponse_ = std::max(slowestLaterResponse_, *settled->firstSweepAfter);
            }
        }
        return settledImage(std::move(settled));
    }

    // The longer wait that proves an end: in proportion to the slowest answer so far, at least
    // the floor and at most what the capture waits for at all. An application that has not
    // answered a single turn yet gives nothing to be in proportion to: it may be one that has
    // just started and takes its first wheel events seconds late, so the wait is the longest.
    std::chrono::milliseconds endProofWait() const {
        if (slowestResponse_ == SettlingFrames::Clock::duration::zero()) {
            return std::max(timing_.endProof, timing_.endProofMax);
        }
        const auto learned = std::chrono::ceil<std::chrono::milliseconds>(timing_.endProofFactor *
                                                                          slowestLaterResponse_);
        return std::clamp(learned, timing_.endProof,
                          std::max(timing_.endProof, timing_.endProofMax));
    }

    // A wait that follows the application's own response: `factor` times the longest it took so
    // far from a wheel turn to its first sweeping frame, at least `floor` (which holds for an
    // application answering at once on a loaded machine) and at most the first turn's wait.
    std::chrono::milliseconds learnedWait(std::chrono::milliseconds floor, int factor) const {
        const auto learned =
            std::chrono::ceil<std::chrono::milliseconds>(factor * slowestResponse_);
        return std::clamp(learned, floor, std::max(floor, timing_.firstTurnChange));
    }

    Result<ImageRef> settleFrom(std::uint64_t seen, std::chrono::milliseconds firstChange) {
        return settledImage(frames_.settle(seen, firstChange, timing_, &settling));
    }

    Result<ImageRef> settledImage(Result<SettlingFrames::Settled> settled) {
        if (!settled) {
            return settled.error();
        }
        seen_ = settled->count;
        if (Status present = checkWindow(); !present) {
            return present.error();
        }
        return orientedFrame(settled->image, direction_);
    }

    Status checkWindow() { return checkWindowShown(platform_, window_); }

    // The step's clicks at once, or, where the application merges a burst of clicks, one at a
    // time, pacedClickInterval apart.
    Status turnWheelFor(const analysis::ScrollStep& step) {
        const std::int32_t sign = step.towardsLaterContent ? -1 : 1;
        if (!step.pacedClicks) {
            return turnWheel(sign * step.clicks * clicksPerStep_ * unitsPerClick);
        }
        for (int click = 0; click < step.clicks; ++click) {
            if (click > 0) {
                std::this_thread::sleep_for(pacedClickInterval);
            }
            if (Status delivered = turnWheel(sign * clicksPerStep_ * unitsPerClick); !delivered) {
                return delivered;
            }
        }
        return Done{};
    }

    Status turnWheel(std::int32_t amount) {
        if (direction_ == ScrollDirection::right) {
            return platform_.postHorizontalScroll(wheel_.x, wheel_.y, amount);
        }
        return platform_.postScroll(wheel_.x, wheel_.y, amount);
    }

    Platform& platform_;
    const SettlingFrames& frames_;
    Rect area_;
    int screen_;
    RootPoint wheel_;
    RootPoint away_;
    std::optional<std::uint32_t> window_;
    SettleTiming timing_;
    ParkedPointer parked_;
    double scale_;
    int clicksPerStep_;
    ScrollDirection direction_;
    std::uint64_t seen_ = 0;
    int turns_ = 0;
    // The longest a turn took to show its first sweeping frame, and the longest after the first.
    SettlingFrames::Clock::duration slowestResponse_{};
    SettlingFrames::Clock::duration slowestLaterResponse_{};
};

// The region as a follow capture sees it: every new frame of the stream, nothing turned and the
// pointer left where it is; the window under it watched as for the wheel-driven capture, but at
// most twice a second (frames come at up to 60 a second).
class WatchedRegion final : public analysis::WatchedView {
  public:
    WatchedRegion(Platform& platform, const SettlingFrames& frames,
                  std::optional<std::uint32_t> window, ScrollDirection direction)
        : platform_(platform), frames_(frames), window_(window), direction_(direction) {}

    Result<std::optional<ImageRef>> nextFrame(std::stop_token stop) override {
        while (!stop.stop_requested()) {
            const SettlingFrames::Snapshot next =
                frames_.waitBeyond(seen_, SettlingFrames::Clock::now() + stopPoll);
            if (next.stopError) {
                return *next.stopError;
            }
            if (Status shown = checkNowAndThen(); !shown) {
                return shown.error();
            }
            if (next.count > seen_ && next.image) {
                seen_ = next.count;
                Result<ImageRef> frame = orientedFrame(next.image, direction_);
                if (!frame) {
                    return frame.error();
                }
                return std::optional<ImageRef>(*frame);
            }
        }
        return std::optional<ImageRef>();
    }

    // The frame the capture starts from: the first the stream delivers.
    Result<ImageRef> firstFrame(std::chrono::milliseconds wait) {
        const SettlingFrames::Snapshot first =
            frames_.waitBeyond(0, SettlingFrames::Clock::now() + wait);
        if (first.stopError) {
            return *first.stopError;
        }
        if (!first.image) {
            return Error::own("the stream delivered no frame");
        }
        seen_ = first.count;
        return orientedFrame(first.image, direction_);
    }

  private:
    // How long a wait for a frame lasts before the stop is looked at again.
    static constexpr std::chrono::milliseconds stopPoll{100};
    static constexpr std::chrono::milliseconds windowCheckEvery{500};

    Status checkNowAndThen() {
        const auto now = SettlingFrames::Clock::now();
        if (now - checked_ < windowCheckEvery) {
            return Done{};
        }
        checked_ = now;
        return checkWindowShown(platform_, window_);
    }

    Platform& platform_;
    const SettlingFrames& frames_;
    std::optional<std::uint32_t> window_;
    ScrollDirection direction_;
    std::uint64_t seen_ = 0;
    SettlingFrames::Clock::time_point checked_{};
};

// Stops the capture's stream when the capture ends, however it ends, and waits (bounded) until
// its thread no longer delivers.
class StreamStopper {
  public:
    explicit StreamStopper(std::shared_ptr<LiveStream> stream) : stream_(std::move(stream)) {}
    ~StreamStopper() {
        auto stopped = std::make_shared<std::promise<void>>();
        auto done = stopped->get_future();
        stream_->stopCapture([stopped](const std::optional<Error>&) { stopped->set_value(); });
        done.wait_for(std::chrono::seconds(2));
    }
    StreamStopper(const StreamStopper&) = delete;
    StreamStopper& operator=(const StreamStopper&) = delete;

  private:
    std::shared_ptr<LiveStream> stream_;
};

// The finished PNG, with the record of how the capture ended.
Result<ScrolledPage> finishPage(PngRowSink& sink, const analysis::ScrollCapture& capture,
                                ScrollDirection direction) {
    Result<SpoolFile> png = sink.finish(
        scrollCaptureKeyword, scrollCaptureRecord(capture.reason, capture.steps, capture.rows,
                                                  capture.approximateSeams > 0, direction));
    if (!png) {
        return Error::own("PNG encode failed: " + png.error().localizedDescription());
    }
    return ScrolledPage{std::move(png).value(), capture.rows, capture.steps, capture.reason};
}

// The progress a turn's report tells the host.
ScrollProgress progressOf(const analysis::StepReport& step, const PngRowSink& sink, int maxRows) {
    ScrollProgress progress;
    progress.started = true;
    progress.steps = step.index;
    progress.rows = step.rows;
    progress.maxRows = maxRows;
    progress.verified = step.verified;
    progress.lastShift = step.shift;
    progress.encodedBytes = sink.spooledBytes();
    progress.newestRows = step.newestRows;
    return progress;
}

// The progress a followed movement tells the host.
ScrollProgress progressOf(const analysis::FollowReport& report, const PngRowSink& sink,
                          int maxRows) {
    ScrollProgress progress;
    progress.started = true;
    progress.steps = report.movements;
    progress.rows = report.rows;
    progress.maxRows = maxRows;
    progress.verified = report.verified;
    progress.lastShift = report.shift;
    progress.encodedBytes = sink.spooledBytes();
    progress.newestRows = report.newestRows;
    return progress;
}

// Where a capture's stitched rows go: the PNG, through a shrink to the layout size when the page
// is asked for at that size and the display's pixels differ from it; a sideways page's columns
// are kept and turned back at the end.
class PageOutput {
  public:
    PageOutput(const ScrollCaptureRequest& request, const StreamSettings& settings)
        : layoutRows_(png_, static_cast<int>(settings.sourceWidth)), columns_(png_),
          direction_(request.direction),
          shrink_(direction_ == ScrollDirection::down && request.pixels == DefaultSize::layout &&
                  settings.width != settings.sourceWidth) {}

    analysis::StitchedRowSink& sink() {
        if (direction_ == ScrollDirection::right) {
            return columns_;
        }
        return shrink_ ? static_cast<analysis::StitchedRowSink&>(layoutRows_) : png_;
    }

    // The most rows the capture may stitch into the sink, for an analysis frame `width` wide:
    // a sideways page's columns become the PNG's width, which an image may have at most
    // maxImageSide of.
    int maxRows(int width) const {
        const int rows = analysis::maxStitchedRows(width);
        return direction_ == ScrollDirection::right
                   ? static_cast<int>(std::min<std::int64_t>(rows, maxImageSide))
                   : rows;
    }
    const PngRowSink& png() const { return png_; }

    // The finished page, its record telling how the capture ended.
    Result<ScrolledPage> finish(analysis::ScrollCapture capture) {
        if (shrink_) {
            Result<int> rows = layoutRows_.finish();
            if (!rows) {
                return Error::own("PNG encode failed: " + rows.error().localizedDescription());
            }
            capture.rows = *rows;
        }
        if (direction_ == ScrollDirection::right) {
            Result<int> columns = columns_.finish();
            if (!columns) {
                return Error::own("PNG encode failed: " + columns.error().localizedDescription());
            }
            capture.rows = *columns;
        }
        return finishPage(png_, capture, direction_);
    }

  private:
    PngRowSink png_;
    LayoutSizeRows layoutRows_;
    TransposedRows columns_;
    ScrollDirection direction_;
    bool shrink_;
};

// What a capture works on: the display, the stream of the region, where the region lies on the
// root, and the window under its wheel point.
struct CapturePlan {
    Display display;
    StreamSettings settings;
    Rect area;
    std::optional<std::uint32_t> window;
};

Result<CapturePlan> planCapture(Platform& platform, const ScrollCaptureRequest& request) {
    ContentReply reply = platform.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    const ShareableContent& content = *reply.content;
    if (request.windowId) {
        Result<WindowRegion> window = windowRegion(platform, content, *request.windowId);
        if (!window) {
            return window.error();
        }
        return CapturePlan{window->display, window->settings, window->area, window->window};
    }
    const Result<const Display*> display = displayWithId(content.displays, request.displayId);
    if (!display) {
        return display.error();
    }
    if (Status inside = checkRegion(**display, request); !inside) {
        return inside.error();
    }
    CapturePlan plan;
    plan.display = **display;
    plan.settings =
        regionStreamSettings(content, plan.display, wholePixelRegion(plan.display, request));
    plan.area = rootAreaOf(plan.display, plan.settings);
    plan.window = scrolledWindow(content, plan.display.screen, plan.area);
    return plan;
}

// Turns and stitches from the first frame into the page's output.
Result<analysis::ScrollCapture> stitchPage(StreamedRegion& region, const ImageRef& first,
                                           const ScrollCaptureRequest& request, PageOutput& output,
                                           DiagnosticSink& log,
                                           const ScrollCaptureControl& control) {
    const int maxRows = output.maxRows(first->width());
    Result<analysis::ScrollCapture> capture = analysis::runScrollCapture(
        region, first, request.maxSteps, maxRows, output.sink(),
        [&](const analysis::StepReport& step) {
            // The line tells the wheel clicks turned, which may be groups of the planned ones.
            analysis::StepReport turned = step;
            turned.step.clicks *= region.clicksPerStep();
            log.line(analysis::describe(turned));
            if (control.progress) {
                control.progress(progressOf(step, output.png(), maxRows));
            }
        },
        control.stop);
    if (capture) {
        log.line(analysis::describe(*capture));
    }
    return capture;
}

// A follow capture of the streamed region: nothing is injected, every frame is watched until
// the host stops it.
Result<ScrolledPage> followRegion(Platform& platform, DiagnosticSink& log,
                                  const ScrollCaptureRequest& request, const CapturePlan& plan,
                                  const ScrollCaptureControl& control) {
    auto frames = std::make_shared<SettlingFrames>();
    WatchedRegion region(platform, *frames, plan.window, request.direction);
    Result<std::shared_ptr<LiveStream>> stream = openStream(platform, plan.settings, frames);
    if (!stream) {
        return stream.error();
    }
    const StreamStopper stopper(*stream);
    Result<ImageRef> first = region.firstFrame(SettleTiming{}.max);
    if (!first) {
        return first.error();
    }
    PageOutput output(request, plan.settings);
    const int maxRows = output.maxRows((*first)->width());
    Result<analysis::ScrollCapture> capture = analysis::runFollowCapture(
        region, *first, maxRows, output.sink(),
        [&](const analysis::FollowReport& report) {
            log.line(analysis::describe(report, request.direction == ScrollDirection::right));
            if (control.progress) {
                control.progress(progressOf(report, output.png(), maxRows));
            }
        },
        control.stop);
    if (!capture) {
        return capture.error();
    }
    log.line(analysis::describe(*capture));
    return output.finish(*capture);
}

} // namespace

Result<ScrolledPage> captureByScrolling(Platform& platform, DiagnosticSink& log,
                                        const ScrollCaptureRequest& request,
                                        const SettleTiming& timing, ScrollCaptureStats* stats,
                                        const ScrollCaptureControl& control) {
    const auto started = std::chrono::steady_clock::now();
    Result<CapturePlan> plan = planCapture(platform, request);
    if (!plan) {
        return plan.error();
    }
    if (request.follow) {
        return followRegion(platform, log, request, *plan, control);
    }
    auto frames = std::make_shared<SettlingFrames>();
    // The pointer is parked before the stream starts, so the first frame shows its effect.
    StreamedRegion region(platform, *frames, plan->area, plan->display, plan->window, timing,
                          request.direction);
    Result<std::shared_ptr<LiveStream>> stream = openStream(platform, plan->settings, frames);
    if (!stream) {
        return stream.error();
    }
    const StreamStopper stopper(*stream);
    Result<ImageRef> first = region.firstFrame();
    if (!first) {
        return first.error();
    }
    PageOutput output(request, plan->settings);
    Result<analysis::ScrollCapture> capture =
        stitchPage(region, *first, request, output, log, control);
    if (!capture) {
        return capture.error();
    }
    Result<ScrolledPage> page = output.finish(*capture);
    if (page && stats != nullptr) {
        stats->total = std::chrono::steady_clock::now() - started;
        stats->settling = region.settling;
    }
    return page;
}

} // namespace zentu
