#pragma once

#include "capture/stream_source.h"
#include "stream/latest_frame_store.h"

#include <memory>
#include <mutex>

namespace zentu {

// The server's two slots for the running stream and its frame store. The start task fills them
// from its own thread while the command loop reads and clears them, so every read and every
// replacement happens under one mutex.
class StreamSlots {
  public:
    struct Pair {
        std::shared_ptr<LiveStream> stream;
        std::shared_ptr<LatestFrameStore> frameStore;
    };

    // Puts the stream, then its frame store, into the slots, replacing what they held.
    void install(std::shared_ptr<LiveStream> stream, std::shared_ptr<LatestFrameStore> frameStore);
    // Empties both slots and returns what they held; an empty stream slot leaves the frame store
    // slot untouched.
    Pair takeForStop();
    std::shared_ptr<LiveStream> activeStream() const;
    std::shared_ptr<LatestFrameStore> activeFrameStore() const;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<LiveStream> activeStream_;
    std::shared_ptr<LatestFrameStore> activeFrameStore_;
};

} // namespace zentu
