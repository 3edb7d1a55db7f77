#include "server/stream_stop.h"

#include <chrono>
#include <semaphore>

namespace zentu {

void stopStream(ServerContext& context, double timeoutSeconds) {
    StreamSlots::Pair running = context.slots.takeForStop();
    if (!running.stream) {
        return;
    }
    running.frameStore.reset();
    // The stop task and the completion hold their own references, so both outlive a wait that
    // times out.
    auto stopped = std::make_shared<std::binary_semaphore>(0);
    context.tasks.launch([stream = std::move(running.stream), stopped] {
        stream->stopCapture([stopped](const std::optional<Error>&) { stopped->release(); });
    });
    stopped->try_acquire_for(std::chrono::duration<double>(timeoutSeconds));
}

void handleStreamStop(ServerContext& context, const std::vector<std::string>&) {
    stopStream(context, context.limits.stopCommandSeconds);
    context.replies.writeOk();
}

} // namespace zentu
