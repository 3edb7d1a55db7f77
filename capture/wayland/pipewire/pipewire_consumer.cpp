/*
 * Receives a screen cast from a PipeWire node and turns its buffers into images. Connecting starts
 * a loop thread, then sets up the core, a registry watch on the node and the stream under the
 * loop's lock. Once the format is settled, the process callback copies the newest filled buffer,
 * puts the image in the mailbox and then tells the frame listener. Callers read the mailbox from
 * their own threads. Stream errors, the node's removal and a lost connection all meet in failWith,
 * which reports the first of them.
 */
#include "capture/wayland/pipewire/pipewire_consumer.h"

#include "capture/runtime/runtime_library.h"
#include "capture/wayland/pipewire/pipewire_error.h"

#include <cstring>
#include <spa/buffer/meta.h>
#include <spa/param/param.h>
#include <string>
#include <unistd.h>

namespace zentu::pipewire {

namespace {

// A producer can mark damage in two places, the data chunk or the optional header metadata; either
// is enough. A buffer without the header is judged by its chunk alone.
bool isCorrupted(const spa_buffer& buffer) {
    if ((buffer.datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED) != 0) {
        return true;
    }
    const auto* header = static_cast<const spa_meta_header*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
    return header != nullptr && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED) != 0;
}

// Gives nothing when the buffer carries no crop or an invalid one, so the caller can tell "no
// crop" from an actual region.
std::optional<BufferRegion> cropRegion(const spa_buffer& buffer) {
    const auto* crop = static_cast<const spa_meta_region*>(
        spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
    if (crop == nullptr || !spa_meta_region_is_valid(crop)) {
        return std::nullopt;
    }
    return BufferRegion{crop->region.position.x, crop->region.position.y, crop->region.size.width,
                        crop->region.size.height};
}

} // namespace

// Each table names the events it handles; the others stay null. GCC 12 warns about members a
// designated initialiser leaves out, which is the point here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
const pw_core_events PipeWireConsumer::coreEvents = {
    .version = PW_VERSION_CORE_EVENTS,
    .error = &PipeWireConsumer::onCoreError,
};
const pw_registry_events PipeWireConsumer::registryEvents = {
    .version = PW_VERSION_REGISTRY_EVENTS,
    .global_remove = &PipeWireConsumer::onGlobalRemoved,
};
const pw_stream_events PipeWireConsumer::streamEvents = {
    .version = PW_VERSION_STREAM_EVENTS,
    .state_changed = &PipeWireConsumer::onStateChanged,
    .param_changed = &PipeWireConsumer::onParamChanged,
    .process = &PipeWireConsumer::onProcess,
};
#pragma GCC diagnostic pop

PipeWireConsumer::PipeWireConsumer(FrameListener onFrame, FailureListener onFailure)
    : onFrame_(std::move(onFrame)), onFailure_(std::move(onFailure)) {}

// The library check comes before the first PipeWire call. When start fails halfway, the consumer
// goes out of scope here and its destructor takes down whatever had been set up.
Result<std::unique_ptr<PipeWireConsumer>>
PipeWireConsumer::connect(FileDescriptor remote, std::uint32_t nodeId, std::string_view neededBy,
                          FrameListener onFrame, FailureListener onFailure) {
    if (Status loaded = runtime::requireLibrary(runtime::RuntimeLibrary::pipewire, neededBy);
        !loaded) {
        return loaded.error();
    }
    std::unique_ptr<PipeWireConsumer> consumer(
        new PipeWireConsumer(std::move(onFrame), std::move(onFailure)));
    const Status started = consumer->start(std::move(remote), nodeId);
    if (!started) {
        return started.error();
    }
    return consumer;
}

// The loop thread already runs when the rest is set up, so the lock is held until start returns
// and keeps the loop from dispatching callbacks in between. The node is watched before the stream
// connects, so that its removal is not missed.
Status PipeWireConsumer::start(FileDescriptor remote, std::uint32_t nodeId) {
    if (Status running = startThreadLoop(); !running) {
        return running;
    }
    const ThreadLoopLock hold(loop_.get());
    if (Status connected = connectCore(std::move(remote)); !connected) {
        return connected;
    }
    if (Status watched = watchNode(nodeId); !watched) {
        return watched;
    }
    return connectStream(nodeId);
}

Status PipeWireConsumer::startThreadLoop() {
    // pw_init only sets up the library's plugin registry; calling it again is harmless.
    pw_init(nullptr, nullptr);
    loop_.reset(pw_thread_loop_new("zentu-pipewire", nullptr));
    if (!loop_) {
        return errnoError("cannot create the PipeWire thread loop", errno);
    }
    // The context is created before the thread starts, which is why this needs no lock.
    context_.reset(pw_context_new(pw_thread_loop_get_loop(loop_.get()), nullptr, 0));
    if (!context_) {
        return errnoError("cannot create the PipeWire context", errno);
    }
    if (pw_thread_loop_start(loop_.get()) < 0) {
        return pipeWireError("cannot start the PipeWire thread");
    }
    return Done{};
}

// A valid descriptor selects the remote behind it; an invalid one means connecting to the default
// PipeWire daemon.
Status PipeWireConsumer::connectCore(FileDescriptor remote) {
    // PipeWire takes the descriptor over, and closes it on failure too.
    core_.reset(remote.valid() ? pw_context_connect_fd(context_.get(), remote.release(), nullptr, 0)
                               : pw_context_connect(context_.get(), nullptr, 0));
    if (!core_) {
        return errnoError("cannot connect to PipeWire", errno);
    }
    pw_core_add_listener(core_.get(), &coreListener_, &coreEvents, this);
    return Done{};
}

Status PipeWireConsumer::watchNode(std::uint32_t nodeId) {
    // When the producer ends the cast, its node goes away while the stream merely pauses: the
    // registry's removal of the node is what says the stream has ended.
    registry_.reset(pw_core_get_registry(core_.get(), PW_VERSION_REGISTRY, 0));
    if (!registry_) {
        return errnoError("cannot watch PipeWire's nodes", errno);
    }
    pw_registry_add_listener(registry_.get(), &registryListener_, &registryEvents, this);
    // Setting the id after adding the listener is fine because the loop lock is held: no removal
    // event is dispatched before the id is in place.
    nodeId_ = nodeId;
    return Done{};
}

Status PipeWireConsumer::connectStream(std::uint32_t nodeId) {
    stream_.reset(
        pw_stream_new(core_.get(), "zentu-capture",
                      pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY,
                                        "Capture", PW_KEY_MEDIA_ROLE, "Screen", nullptr)));
    if (!stream_) {
        return errnoError("cannot create a PipeWire stream", errno);
    }
    // The listener goes in before the stream connects, or the first state and format events could
    // be lost.
    pw_stream_add_listener(stream_.get(), &streamListener_, &streamEvents, this);

    std::uint8_t storage[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, storage, sizeof storage);
    const spa_pod* params[] = {buildFormatOffer(builder)};
    // MAP_BUFFERS has PipeWire map the buffers into memory, which takeBuffer relies on when it
    // reads data.data. Without the RT_PROCESS flag, onProcess runs on the loop thread like the
    // other callbacks, so they share format_ without further locking.
    const int result = pw_stream_connect(
        stream_.get(), PW_DIRECTION_INPUT, nodeId,
        static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
        params, 1);
    if (result < 0) {
        return errnoError("cannot connect to screen-cast stream " + std::to_string(nodeId), result);
    }
    return Done{};
}

// The stream, registry and core must go under the lock, as the loop thread may still be using
// them. The lock has to be released before the stop, which waits for that thread to finish. The
// context goes next, and the loop last because the context was built on it. A null loop means
// setup ended before there was anything else to release.
PipeWireConsumer::~PipeWireConsumer() {
    if (loop_) {
        {
            const ThreadLoopLock hold(loop_.get());
            stream_.reset();
            registry_.reset();
            core_.reset();
        }
        pw_thread_loop_stop(loop_.get());
    }
    context_.reset();
    loop_.reset();
}

// Asking for a frame after number 0 accepts any frame, so this waits only until the first one;
// later calls return the newest at once, however old it is.
Result<ImageRef> PipeWireConsumer::newestFrame(std::chrono::milliseconds timeout) const {
    Result<NumberedFrame> frame = mailbox_.frameAfter(
        0, timeout, pipeWireError("the screen-cast stream delivered no frame in time"));
    if (!frame) {
        return frame.error();
    }
    return frame->image;
}

// The loop thread writes format_, so other threads read it under the lock. It is empty until the
// stream has settled on a format.
std::optional<FixedFormat> PipeWireConsumer::format() const {
    const ThreadLoopLock hold(loop_.get());
    return format_;
}

// One breakdown often arrives by several routes, such as the node's removal and the stream's
// state, and only the first is reported. The mailbox is set before the listener is called, so a
// listener that looks there already finds the failure.
void PipeWireConsumer::failWith(const Error& error) {
    if (mailbox_.failure()) {
        return;
    }
    mailbox_.fail(error);
    if (onFailure_) {
        onFailure_(error);
    }
}

// An unconnected state counts as the end only after the stream has been streaming; before that it
// is just the starting state. A pause is not treated as a failure.
void PipeWireConsumer::onStateChanged(void* self, pw_stream_state, pw_stream_state state,
                                      const char* error) {
    auto* consumer = static_cast<PipeWireConsumer*>(self);
    if (state == PW_STREAM_STATE_ERROR) {
        consumer->failWith(pipeWireError(std::string("the screen-cast stream failed: ") +
                                         (error != nullptr ? error : "no reason given")));
    } else if (state == PW_STREAM_STATE_STREAMING) {
        consumer->streaming_ = true;
    } else if (state == PW_STREAM_STATE_UNCONNECTED && consumer->streaming_) {
        consumer->failWith(pipeWireError("the screen-cast stream ended"));
    }
}

void PipeWireConsumer::onParamChanged(void* self, std::uint32_t id, const spa_pod* param) {
    auto* consumer = static_cast<PipeWireConsumer*>(self);
    // A null param means the format was cleared; the previous one is kept until another is
    // settled.
    if (id != SPA_PARAM_Format || param == nullptr) {
        return;
    }
    consumer->format_ = parseFixedFormat(param);
    if (!consumer->format_) {
        consumer->failWith(
            pipeWireError("the screen-cast stream settled on a format this program cannot read"));
        return;
    }
    std::uint8_t storage[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, storage, sizeof storage);
    // Settling the format is the moment to answer with the buffer layout and the metadata wanted.
    // isCorrupted and cropRegion depend on that metadata, which a producer attaches only when it
    // was negotiated.
    const spa_pod* params[] = {buildBufferRequest(builder), buildHeaderMetaRequest(builder),
                               buildCropMetaRequest(builder)};
    pw_stream_update_params(consumer->stream_.get(), params, 3);
}

void PipeWireConsumer::onProcess(void* self) {
    auto* consumer = static_cast<PipeWireConsumer*>(self);
    // Only the newest buffer with a picture matters: older ones go straight back. A buffer
    // without data (size 0) only moved the cursor or carried metadata.
    pw_buffer* newest = nullptr;
    // Each buffer taken out must be queued again, or the producer runs out of them. With A filled,
    // B empty and C filled, A is held, B goes straight back, C replaces A, which goes back, and C
    // is returned after copying.
    while (pw_buffer* buffer = pw_stream_dequeue_buffer(consumer->stream_.get())) {
        const spa_data& data = buffer->buffer->datas[0];
        if (buffer->buffer->n_datas == 0 || data.chunk == nullptr || data.chunk->size == 0) {
            pw_stream_queue_buffer(consumer->stream_.get(), buffer);
            continue;
        }
        if (newest != nullptr) {
            pw_stream_queue_buffer(consumer->stream_.get(), newest);
        }
        newest = buffer;
    }
    if (newest != nullptr) {
        consumer->takeBuffer(newest);
        pw_stream_queue_buffer(consumer->stream_.get(), newest);
    }
}

void PipeWireConsumer::takeBuffer(pw_buffer* buffer) {
    if (!format_) {
        return;
    }
    const spa_buffer& spaBuffer = *buffer->buffer;
    const spa_data& data = spaBuffer.datas[0];
    // The offset is wrapped into the buffer: 5000 with a maxsize of 4096 becomes 904, leaving 3192
    // bytes. A maxsize of 0 is replaced by 1 to avoid dividing by zero and gives offset 0. Either
    // way the subtraction for sizeBytes cannot wrap below zero.
    const std::uint32_t offset = data.chunk->offset % (data.maxsize == 0 ? 1 : data.maxsize);
    ReceivedBuffer received;
    received.format = format_->format;
    received.data =
        data.data == nullptr ? nullptr : static_cast<const std::uint8_t*>(data.data) + offset;
    received.sizeBytes = data.maxsize - offset;
    received.width = format_->width;
    received.height = format_->height;
    // A stride of 0 or less is taken as tightly packed rows; at 4 bytes per pixel a width of 1920
    // would give 7680.
    received.strideBytes = data.chunk->stride > 0 ? data.chunk->stride
                                                  : static_cast<std::int64_t>(format_->width) *
                                                        static_cast<std::int64_t>(bytesPerPixel);
    received.crop = cropRegion(spaBuffer);
    received.corrupted = isCorrupted(spaBuffer);

    // The buffer goes back to the producer as soon as this method returns, so the image must own
    // its pixels by then. A buffer that cannot be copied is counted and skipped; the stream goes
    // on.
    Result<std::shared_ptr<Image>> image = copyReceivedBuffer(received);
    if (!image) {
        ++dropped_;
        return;
    }
    ImageRef frame = std::move(image.value());
    // The frame is in the mailbox before the listener hears of it. The listener runs on the loop
    // thread, so a slow one holds up the following buffers and events.
    mailbox_.deliver(frame);
    if (onFrame_) {
        onFrame_(frame);
    }
}

void PipeWireConsumer::onGlobalRemoved(void* self, std::uint32_t id) {
    auto* consumer = static_cast<PipeWireConsumer*>(self);
    // The registry reports removals of other objects too, so only the watched node's id ends the
    // stream.
    if (id == consumer->nodeId_) {
        consumer->failWith(pipeWireError("the screen-cast stream ended"));
    }
}

void PipeWireConsumer::onCoreError(void* self, std::uint32_t id, int, int res,
                                   const char* message) {
    // Errors on the core object itself mean the connection is gone (the compositor or the
    // daemon went away); errors on other objects reach the stream as its own error state.
    if (id != PW_ID_CORE) {
        return;
    }
    // PipeWire passes errors as negative errno values, while strerror wants them positive: -32 is
    // looked up as 32, "Broken pipe" on Linux. The error itself keeps the code as it came.
    static_cast<PipeWireConsumer*>(self)->failWith(pipeWireError(
        std::string("lost the PipeWire connection: ") + (message != nullptr ? message : "") + " (" +
            std::strerror(res < 0 ? -res : res) + ")",
        ErrorKind::displayGone, res));
}

} // namespace zentu::pipewire
