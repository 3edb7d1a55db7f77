#pragma once

// The one sequence every copy of a Wayland output goes through, whatever the capture method:
// wait for the buffer layouts, take a BGRX shared-memory buffer of that layout (the previous one
// when it fits), copy into it, wait for the copy, put bottom-up rows the right way round.

#include "capture/result.h"
#include "capture/wayland/frame_copy.h"

#include <functional>
#include <memory>

struct wl_shm;

namespace zentu::wayland {

// Waits for (and dispatches) the compositor's next events: true to go on, false when the copy is
// to be given up (the stream was asked to stop), or why the connection failed.
using EventWait = std::function<Result<bool>()>;

// Makes a buffer of the layout the compositor asked for (ShmBuffer::create on the connection's
// wl_shm).
using BufferMaker = std::function<Result<std::unique_ptr<ShmBuffer>>(const BufferLayout&)>;

// The buffer maker of a connection's wl_shm.
BufferMaker sharedBuffers(wl_shm* shm);

// Copies one frame of `source` into `buffer`, made or remade with `makeBuffer` when it is missing
// or its layout does not fit. True once the buffer holds the frame top-down; false when `wait`
// gave up.
Result<bool> copyFrame(FrameSource& source, const std::optional<Rect>& region, bool withDamage,
                       const BufferMaker& makeBuffer, std::unique_ptr<ShmBuffer>& buffer,
                       const EventWait& wait);

} // namespace zentu::wayland
