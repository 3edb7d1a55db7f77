#include "server/stream_stop.h"

#include "protocol/completion_signal.h"

#include <chrono>

namespace zentu {

void stopStream(ServerContext& context, double timeoutSeconds) {
    StreamSlots::Pair running = context.slots.takeForStop();
    if (!running.stream) {
        return;
    }
    running.frameStore.reset();
    // The stop task and the completion hold their own references, so both outlive a wait that
    // times out.
    auto stopped = std::make_shared<CompletionSignal>();
    context.tasks.launch([stream = std::move(running.stream), stopped] {
        stream->stopCapture([stopped](const std::optional<Error>&) { stopped->notify(); });
    });
    stopped->waitFor(std::chrono::duration<double>(timeoutSeconds));
}

void handleStreamStop(ServerContext& context, const std::vector<std::string>&) {
    stopStream(context, context.limits.stopCommandSeconds);
    context.replies.writeOk();
}

} // namespace zentu
