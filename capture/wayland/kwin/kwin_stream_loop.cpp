/*
 * Brings a live stream of a display up on KWin by whichever route delivers frames. startCast
 * chains a Wayland connection, an output cast and a PipeWire consumer, and reports success only
 * once a first frame has come. runKWinStreamLoop then hands that consumer to the PipeWire loop, or
 * drops to polling screenshots when any step of the chain failed. An error met before either loop
 * runs goes to the stream state, not to the caller.
 */
#include "capture/wayland/kwin/kwin_stream_loop.h"

#include "capture/common/file_descriptor.h"
#include "capture/wayland/display_output.h"
#include "capture/wayland/kwin/output_cast.h"
#include "capture/wayland/kwin/screenshot_poll_loop.h"
#include "capture/wayland/kwin/screenshot_service.h"
#include "capture/wayland/pipewire/pipewire_consumer.h"
#include "capture/wayland/pipewire/pipewire_error.h"
#include "capture/wayland/pipewire/pipewire_stream_loop.h"
#include "capture/wayland/wayland_error.h"

namespace zentu::kwin {

namespace {

using Clock = std::chrono::steady_clock;

// How long KWin may take to announce a cast's PipeWire node.
constexpr std::chrono::milliseconds castStartTimeout{2000};

// A cast of the display's output whose first frame has come; none (with the reason) otherwise.
struct RunningCast {
    // Members are destroyed bottom to top: the consumer leaves the node, then the cast is closed,
    // and the connection that the cast's proxies belong to goes last. Keep this order.
    wayland::DisplayOutput display;
    std::unique_ptr<OutputCast> cast;
    std::unique_ptr<pipewire::PipeWireConsumer> consumer;
};

Result<RunningCast> startCast(const std::stop_token& stop, const Display& display) {
    RunningCast running;
    Result<wayland::DisplayOutput> opened = wayland::openDisplayOutput(display);
    if (!opened) {
        return opened.error();
    }
    running.display = std::move(opened.value());
    Result<std::unique_ptr<OutputCast>> cast =
        OutputCast::start(*running.display.connection, running.display.output, castStartTimeout);
    if (!cast) {
        return cast.error();
    }
    running.cast = std::move(cast.value());
    // KWin's node lives on the user's PipeWire daemon.
    Result<std::unique_ptr<pipewire::PipeWireConsumer>> consumer =
        pipewire::PipeWireConsumer::connect(FileDescriptor(), running.cast->node(),
                                            "KWin's screen cast");
    if (!consumer) {
        return consumer.error();
    }
    running.consumer = std::move(consumer.value());
    const Error noFrame =
        pipewire::pipeWireError("KWin's screen cast sent no frame within " +
                                std::to_string(castFirstFrameBound.count()) + " ms");
    // This bound starts only after KWin has named its node, so it adds to castStartTimeout: the
    // two waits together can hold a start for about 2000 + 1000 = 3000 ms. The result has two
    // layers, an error outside and an empty optional inside when no frame arrived.
    Result<std::optional<pipewire::NumberedFrame>> first =
        running.consumer->frames().waitForFrameAfter(0, stop, Clock::now() + castFirstFrameBound);
    if (!first) {
        return first.error();
    }
    if (!*first) {
        return noFrame;
    }
    return running;
}

} // namespace

std::optional<Error> runKWinStreamLoop(const std::stop_token& stop, StreamState& state,
                                       const WakeSignal& wake, const WakeSignal* inputInjected,
                                       DiagnosticSink& log) {
    Result<RunningCast> cast = startCast(stop, state.settings().display);
    if (cast) {
        // The local `cast` owns the consumer and the connection, so both stay alive until the loop
        // returns.
        return pipewire::runPipeWireStreamLoop(stop, state, wake, *cast->consumer,
                                               castFirstFrameBound);
    }
    // A stop during startCast also ends in an error. Checking for it here keeps a stream that is
    // going away from logging a fallback and opening the screenshot service.
    if (stop.stop_requested()) {
        state.settleStart(cast.error());
        return std::nullopt;
    }
    log.line(cast.error().localizedDescription() +
             ": the stream takes KWin's screenshots instead, every " +
             std::to_string(screenshotPollInterval.count()) +
             " ms while the screen changes, up "
             "to every " +
             std::to_string(screenshotIdleInterval.count()) + " ms while it is still");
    Result<std::unique_ptr<ScreenshotService>> service = ScreenshotService::connect();
    if (!service) {
        state.settleStart(service.error());
        return std::nullopt;
    }
    return runScreenshotPollLoop(stop, state, wake, inputInjected, **service);
}

} // namespace zentu::kwin
