#pragma once

// The seam between a capture method and the one driver that copies frames with it: a method
// (wlroots' screencopy today, ext-image-copy-capture where a compositor offers it) makes frame
// copies; the driver walks each through describe, layout, buffer, copy and flip.

#include "capture/common/rect.h"
#include "capture/result.h"
#include "capture/wayland/shm_buffer.h"

#include <memory>
#include <optional>

namespace zentu::wayland {

// One copy of one output by one method: made with its request sent, it learns which buffer
// layouts the compositor can fill, copies into a buffer, and ends ready or failed. Its events
// arrive while the connection dispatches.
class FrameCopy {
  public:
    virtual ~FrameCopy() = default;
    // True once the compositor has described every buffer layout it can fill (or failed).
    virtual bool described() const = 0;
    // The BGRX shared-memory layout the compositor offered, or why there is none.
    virtual Result<BufferLayout> bgrxLayout() const = 0;
    // Sends the copy into `buffer`. With damage the compositor waits until the output changed
    // since the previous copy of this client.
    virtual void copyInto(const ShmBuffer& buffer, bool withDamage) = 0;
    // True once the copy is ready or failed.
    virtual bool finished() const = 0;
    virtual bool failed() const = 0;
    // Rows come bottom-up: the reader must flip them.
    virtual bool yInverted() const = 0;
};

// A capture method bound to one output.
class FrameSource {
  public:
    virtual ~FrameSource() = default;
    // Asks for a copy of the whole output, or of a region of it in the output's logical pixels
    // (origin at its top-left, lying inside it); the cursor is left out.
    virtual std::unique_ptr<FrameCopy> requestCopy(const std::optional<Rect>& region) = 0;
    // True when a copy always holds the whole output, whatever region was asked for: the reader
    // crops the region out of it.
    virtual bool copiesWholeOutput() const { return false; }
};

} // namespace zentu::wayland
