#pragma once

// Owners for the PipeWire objects a stream consumer holds. They are released in the reverse order
// of their creation (stream, registry, core, context, loop), the stream, registry and core with the
// loop locked; the consumer's destructor arranges that.

#include <memory>
#include <pipewire/pipewire.h>

namespace zentu::pipewire {

struct ThreadLoopRelease {
    void operator()(pw_thread_loop* loop) const { pw_thread_loop_destroy(loop); }
};
struct ContextRelease {
    void operator()(pw_context* context) const { pw_context_destroy(context); }
};
// Disconnecting the core also closes the descriptor it was connected on.
struct CoreRelease {
    void operator()(pw_core* core) const { pw_core_disconnect(core); }
};
// The registry is a proxy of the core: destroying the proxy releases it.
struct RegistryRelease {
    void operator()(pw_registry* registry) const {
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
};
struct StreamRelease {
    void operator()(pw_stream* stream) const { pw_stream_destroy(stream); }
};

using ThreadLoopPtr = std::unique_ptr<pw_thread_loop, ThreadLoopRelease>;
using ContextPtr = std::unique_ptr<pw_context, ContextRelease>;
using CorePtr = std::unique_ptr<pw_core, CoreRelease>;
using RegistryPtr = std::unique_ptr<pw_registry, RegistryRelease>;
using StreamPtr = std::unique_ptr<pw_stream, StreamRelease>;

// Holds the thread loop's lock for a scope: every call on the loop's objects from another thread
// must be made under it.
class ThreadLoopLock {
  public:
    explicit ThreadLoopLock(pw_thread_loop* loop) : loop_(loop) { pw_thread_loop_lock(loop_); }
    ~ThreadLoopLock() { pw_thread_loop_unlock(loop_); }
    ThreadLoopLock(const ThreadLoopLock&) = delete;
    ThreadLoopLock& operator=(const ThreadLoopLock&) = delete;

  private:
    pw_thread_loop* loop_;
};

} // namespace zentu::pipewire
