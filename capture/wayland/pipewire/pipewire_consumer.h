#pragma once

// Reads one screen-cast stream from PipeWire on a thread loop of its own: negotiates a
// shared-memory BGRx/BGRA/RGBx/RGBA format, turns each buffer that carries a picture into an
// image and keeps the newest in a mailbox.

#include "capture/common/file_descriptor.h"
#include "capture/result.h"
#include "capture/wayland/pipewire/frame_mailbox.h"
#include "capture/wayland/pipewire/pipewire_owners.h"
#include "capture/wayland/pipewire/stream_params.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <spa/utils/hook.h>
#include <string_view>

namespace zentu::pipewire {

// Called on the stream's thread with each new frame.
using FrameListener = std::function<void(const ImageRef&)>;
// Called on the stream's thread once, when the stream ends or fails.
using FailureListener = std::function<void(const Error&)>;

class PipeWireConsumer {
  public:
    // Connects to the PipeWire remote on `remote` (none: the user's PipeWire daemon) and starts
    // reading node `nodeId`; `neededBy` names the reader in the error when libpipewire is missing
    // ("KWin's screen cast needs libpipewire-0.3.so.0"). The listeners, if given, are called from
    // the stream's thread.
    static Result<std::unique_ptr<PipeWireConsumer>>
    connect(FileDescriptor remote, std::uint32_t nodeId, std::string_view neededBy,
            FrameListener onFrame = {}, FailureListener onFailure = {});
    ~PipeWireConsumer();
    PipeWireConsumer(const PipeWireConsumer&) = delete;
    PipeWireConsumer& operator=(const PipeWireConsumer&) = delete;

    // The newest frame, waiting at most `timeout` for the first one.
    Result<ImageRef> newestFrame(std::chrono::milliseconds timeout) const;
    // Frames as they come, and the failure once the stream has ended.
    const FrameMailbox& frames() const { return mailbox_; }
    // The format the stream settled on, once it has.
    std::optional<FixedFormat> format() const;
    // Buffers dropped for being damaged or unreadable, since the start.
    std::uint64_t droppedBuffers() const { return dropped_.load(); }

  private:
    PipeWireConsumer(FrameListener onFrame, FailureListener onFailure);
    // Starting, in order: the thread loop and context, the core connection (over `remote`), the
    // registry watch that sees the node go, the stream on the node.
    Status start(FileDescriptor remote, std::uint32_t nodeId);
    Status startThreadLoop();
    Status connectCore(FileDescriptor remote);
    Status watchNode(std::uint32_t nodeId);
    Status connectStream(std::uint32_t nodeId);

    // Stream and core events, on the stream's thread.
    static void onStateChanged(void* self, pw_stream_state old, pw_stream_state state,
                               const char* error);
    static void onParamChanged(void* self, std::uint32_t id, const spa_pod* param);
    static void onProcess(void* self);
    static void onGlobalRemoved(void* self, std::uint32_t id);
    static void onCoreError(void* self, std::uint32_t id, int seq, int res, const char* message);
    static const pw_core_events coreEvents;
    static const pw_registry_events registryEvents;
    static const pw_stream_events streamEvents;

    void takeBuffer(pw_buffer* buffer);
    void failWith(const Error& error);

    FrameListener onFrame_;
    FailureListener onFailure_;
    FrameMailbox mailbox_;
    std::atomic<std::uint64_t> dropped_{0};
    // Written on the stream's thread under the loop lock; read by others under it.
    std::optional<FixedFormat> format_;
    bool streaming_ = false;
    std::uint32_t nodeId_ = 0;

    ThreadLoopPtr loop_;
    ContextPtr context_;
    CorePtr core_;
    RegistryPtr registry_;
    StreamPtr stream_;
    spa_hook coreListener_{};
    spa_hook registryListener_{};
    spa_hook streamListener_{};
};

} // namespace zentu::pipewire
