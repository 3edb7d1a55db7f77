/*
 * Polls the active stream for its latest image until one is encoded or a time budget runs out. The
 * slots are read afresh each round, so a stream installed or replaced during the wait is picked
 * up.
 */
#include "server/frame_wait.h"

#include <chrono>
#include <thread>

namespace zentu {

std::string frameTimeoutMessage(std::string_view command, bool streamInstalled) {
    return std::string(command) + ": timeout (stream=" + (streamInstalled ? "true" : "false") + ")";
}

bool wantsJpeg(const std::vector<std::string>& tokens) {
    // The match is exact: "JPEG" or a missing token means PNG.
    return tokens.size() > 1 && tokens[1] == "jpeg";
}

FrameFormat requestedFormat(const std::vector<std::string>& tokens) {
    return wantsJpeg(tokens) ? FrameFormat::jpeg : FrameFormat::png;
}

FrameWaitResult waitForEncodedFrame(const StreamSlots& slots, FrameFormat format,
                                    const FrameEncoders& encoders, const WaitLimits& limits,
                                    EncodedFrameCache& cache) {
    using Clock = std::chrono::steady_clock;
    // The budget is fixed here, by whether a frame has already arrived; a stream that appears
    // later does not change it.
    const std::shared_ptr<LatestFrameStore> initial = slots.activeFrameStore();
    const double budget = initial && initial->frameCount() > 0
                              ? limits.frameBudgetWithFrameSeconds
                              : limits.frameBudgetWithoutFrameSeconds;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(budget));
    const auto pause = std::chrono::duration<double>(limits.framePollSeconds);

    // The deadline is tested only between rounds, so an encode or the last sleep can run past it.
    while (Clock::now() < deadline) {
        if (std::shared_ptr<LatestFrameStore> store = slots.activeFrameStore()) {
            if (ImageRef image = store->latestImage()) {
                // A failed encode is not reported: the loop sleeps and tries again with whatever
                // image is latest then.
                if (Result<EncodedImage> bytes = cache.encode(image, format, encoders.of(format))) {
                    return FrameWaitResult{EncodedFrame{std::move(image), std::move(bytes).value()},
                                           true};
                }
            }
        }
        std::this_thread::sleep_for(pause);
    }
    return FrameWaitResult{std::nullopt, slots.activeFrameStore() != nullptr};
}

} // namespace zentu
