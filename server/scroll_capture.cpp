/*
 * Captures a page longer than its region by turning the wheel over a live stream of that region
 * and stitching the frames into one PNG. captureByScrolling checks the request against a content
 * snapshot, starts the stream and hands a StreamedRegion to runScrollCapture, which scrolls and
 * waits through it. The stream's frames arrive in one shared SettlingFrames, which StreamedRegion
 * reads. A first frame must have come before stitching starts, and StreamStopper ends the stream
 * on every return after a successful start.
 */
#include "server/scroll_capture.h"

#include "analysis/scroll_capture_session.h"
#include "capture/encode/png_encoder.h"
#include "capture/own_window_rule.h"

#include <cmath>
#include <future>
#include <memory>
#include <string>

namespace zentu {
namespace {

// The stream's own units per wheel click, as the scroll command counts them.
constexpr std::int32_t unitsPerClick = 120;
// Smaller regions hold too little to measure a scroll in.
constexpr double minRegionSide = 32;

Error captureError(std::string text) {
    return Error::own(std::move(text));
}

// The frontmost on-screen window under a root point, other than the host's own.
std::optional<std::uint32_t> windowAt(const ShareableContent& content, int screen, double x,
                                      double y) {
    // Searched from the end of the list, frontmost first, and windows of any layer count. Right
    // and bottom edges are exclusive: a window at x 100 with width 50 covers 149 but not 150.
    for (auto window = content.windows.rbegin(); window != content.windows.rend(); ++window) {
        if (window->onScreen && window->screen == screen &&
            !isOwnWindow(window->owningApplication) && x >= window->x &&
            x < window->x + window->width && y >= window->y && y < window->y + window->height) {
            return window->id;
        }
    }
    return std::nullopt;
}

// A window that is still listed but no longer on screen counts as gone, so hiding it ends the
// capture too.
bool windowPresent(const ShareableContent& content, std::uint32_t id) {
    for (const Window& window : content.windows) {
        if (window.id == id && window.onScreen) {
            return true;
        }
    }
    return false;
}

// The region as the capture loop sees it: the wheel turned at its centre, then its frame once it
// has come to rest; and the window under it watched, so that a window closing mid-capture ends
// the capture with an error instead of stitching the desktop behind it.
class StreamedRegion final : public analysis::ScrolledView {
  public:
    StreamedRegion(Platform& platform, const SettlingFrames& frames, double rootX, double rootY,
                   std::optional<std::uint32_t> window, const SettleTiming& timing)
        : platform_(platform), frames_(frames), rootX_(rootX), rootY_(rootY), window_(window),
          timing_(timing) {}

    Result<ImageRef> scrollAndSettle(const analysis::ScrollStep& step) override {
        // Read before the wheel turns, so a frame that arrives right after the turn already counts
        // as new.
        const std::uint64_t seen = frames_.latest().count;
        const std::int32_t units = step.clicks * unitsPerClick;
        // Later content takes negative units: 3 clicks towards it post -360, and 3 clicks back
        // post 360.
        platform_.postScroll(rootX_, rootY_, step.towardsLaterContent ? -units : units);
        // The post-increment makes only the first turn wait by firstTurnChange; later turns use
        // firstChange.
        Result<SettlingFrames::Settled> settled =
            frames_.settle(seen, turns_++ == 0 ? timing_.firstTurnChange : timing_.firstChange,
                           timing_, &settling);
        if (!settled) {
            return settled.error();
        }
        // Remembered so that awaitFurtherChange looks only for frames newer than the one handed
        // out here.
        seen_ = settled->count;
        if (Status present = checkWindow(); !present) {
            return present.error();
        }
        return settled->image;
    }

    Result<std::optional<ImageRef>> awaitFurtherChange() override {
        Result<SettlingFrames::Settled> settled =
            frames_.settle(seen_, timing_.recheck, timing_, &settling);
        if (!settled) {
            return settled.error();
        }
        // An empty optional inside a successful result means that nothing more changed, which is
        // not an error. seen_ stays as it was, and the window is not looked up.
        if (!settled->changed) {
            return std::optional<ImageRef>();
        }
        seen_ = settled->count;
        if (Status present = checkWindow(); !present) {
            return present.error();
        }
        return std::optional<ImageRef>(settled->image);
    }

    // Public so that captureByScrolling can copy it into the stats; both settle calls are given
    // its address.
    std::chrono::steady_clock::duration settling{};

  private:
    Status checkWindow() {
        // No window lay under the wheel point at the start, so there is none to watch.
        if (!window_) {
            return Done{};
        }
        // Asked anew at each check, as the snapshot taken at the start cannot show a window
        // closing later.
        ContentReply reply = platform_.shareableContent();
        if (!reply.content) {
            return reply.failure();
        }
        if (!windowPresent(*reply.content, *window_)) {
            return captureError("the window under the region closed during the capture");
        }
        return Done{};
    }

    Platform& platform_;
    const SettlingFrames& frames_;
    std::uint64_t seen_ = 0;
    int turns_ = 0;
    double rootX_;
    double rootY_;
    std::optional<std::uint32_t> window_;
    SettleTiming timing_;
};

// Stops the capture's stream when the capture ends, however it ends, and waits (bounded) until
// its thread no longer delivers.
class StreamStopper {
  public:
    explicit StreamStopper(std::shared_ptr<LiveStream> stream) : stream_(std::move(stream)) {}
    ~StreamStopper() {
        // Shared with the callback, which may run after the two-second wait has given up and this
        // destructor has returned; a promise on the stack would be gone by then.
        auto stopped = std::make_shared<std::promise<void>>();
        auto done = stopped->get_future();
        stream_->stopCapture([stopped](const std::optional<Error>&) { stopped->set_value(); });
        done.wait_for(std::chrono::seconds(2));
    }
    // A copy would stop the same stream a second time.
    StreamStopper(const StreamStopper&) = delete;
    StreamStopper& operator=(const StreamStopper&) = delete;

  private:
    std::shared_ptr<LiveStream> stream_;
};

} // namespace

Result<EncodedImage> captureByScrolling(Platform& platform, DiagnosticSink& log,
                                        const ScrollCaptureRequest& request,
                                        const SettleTiming& timing, ScrollCaptureStats* stats) {
    const auto started = std::chrono::steady_clock::now();
    ContentReply reply = platform.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    const ShareableContent& content = *reply.content;
    const Display* display = nullptr;
    for (const Display& candidate : content.displays) {
        if (candidate.id == request.displayId) {
            display = &candidate;
        }
    }
    if (!display) {
        return captureError("no display found for id " + std::to_string(request.displayId));
    }
    // Comparisons with NaN are false, so without this test a NaN position or size would pass all
    // the range checks below.
    const bool finite = std::isfinite(request.x) && std::isfinite(request.y) &&
                        std::isfinite(request.w) && std::isfinite(request.h);
    // The region may touch the display's far edges: on a display 1920 wide, x 1888 with width 32
    // sums to exactly 1920 and passes.
    if (!finite || request.w < minRegionSide || request.h < minRegionSide || request.x < 0 ||
        request.y < 0 || request.x + request.w > display->width ||
        request.y + request.h > display->height) {
        return captureError("the region must lie inside display " +
                            std::to_string(request.displayId) + " and be at least 32 x 32");
    }

    StreamSettings settings;
    settings.display = *display;
    for (const Application& app : content.applications) {
        if (isExcludedFromStream(app)) {
            settings.excludedApplications.push_back(app);
        }
    }
    settings.sourceX = std::round(request.x);
    settings.sourceY = std::round(request.y);
    settings.sourceWidth = std::round(request.w);
    settings.sourceHeight = std::round(request.h);
    // Taken from the rounded sides, so a requested width of 300.6 gives 301 for both source and
    // output, where a plain cast would cut the output to 300.
    settings.width = static_cast<std::int64_t>(settings.sourceWidth);
    settings.height = static_cast<std::int64_t>(settings.sourceHeight);
    settings.minimumFrameIntervalSeconds = 1.0 / 60.0;

    auto frames = std::make_shared<SettlingFrames>();
    Result<std::shared_ptr<LiveStream>> created = platform.createStream(settings, frames);
    if (!created) {
        return created.error();
    }
    const std::shared_ptr<LiveStream> stream = std::move(created).value();
    if (Status added = stream->addOutput(frames); !added) {
        return added.error();
    }
    if (std::optional<Error> startError = stream->startCapture()) {
        return *startError;
    }
    // Created only once the stream has started, so the earlier returns do not stop it. Being
    // declared after frames and stream, it is destroyed before either pointer is released.
    const StreamStopper stopper(stream);

    // The request is relative to the display, while the wheel needs root coordinates: a display at
    // x 1920 and a region at 100 with width 400 give 1920 + 100 + 200 = 2220.
    const double rootX = display->x + settings.sourceX + settings.sourceWidth / 2;
    const double rootY = display->y + settings.sourceY + settings.sourceHeight / 2;
    StreamedRegion region(platform, *frames, rootX, rootY,
                          windowAt(content, display->screen, rootX, rootY), timing);
    const SettlingFrames::Snapshot first =
        frames->waitBeyond(0, SettlingFrames::Clock::now() + timing.max);
    // Tested before the missing image, so a stream that stopped early reports its own reason.
    if (first.stopError) {
        return *first.stopError;
    }
    if (!first.image) {
        return captureError("the stream delivered no frame");
    }

    // The row limit follows from the width of the frame actually delivered, not from the requested
    // width.
    Result<analysis::ScrollCapture> capture = analysis::runScrollCapture(
        region, first.image, request.maxSteps, analysis::maxStitchedRows(first.image->width()),
        [&log](const analysis::StepReport& step) { log.line(analysis::describe(step)); });
    if (!capture) {
        return capture.error();
    }
    log.line(analysis::describe(*capture));

    png::EncodeSettings encoding;
    // The limit is the stitched page's own height, which can be many times that of a single frame.
    encoding.maxHeight = capture->image.height;
    Result<EncodedImage> png = png::encodeWith(capture->image, encoding);
    if (!png) {
        return captureError("PNG encode failed: " + png.error().localizedDescription());
    }
    // Filled only on success; after an error the caller's struct is left untouched. The total runs
    // from the first content query and includes the PNG encoding, but not the stopping of the
    // stream.
    if (stats != nullptr) {
        stats->steps = capture->steps;
        stats->rows = capture->image.height;
        stats->total = std::chrono::steady_clock::now() - started;
        stats->settling = region.settling;
    }
    return std::move(png).value();
}

} // namespace zentu
