#pragma once

// Copies of an output's pixels through wlroots' screencopy protocol: the compositor says which
// buffer layout it can fill, the client hands it a wl_shm buffer of that layout, the compositor
// copies the output (or a region of it) into the buffer and says when it is ready.

#include "capture/common/rect.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/shm_buffer.h"

#include <memory>
#include <optional>
#include <vector>

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct zwlr_screencopy_frame_v1;

namespace zentu::wayland {

// One capture of one output: created with the request sent, it learns the buffer layout, copies
// into a buffer, and ends ready or failed. Its events arrive while the connection dispatches, on
// whatever path the caller drives it (blocking, or the stream's poll loop).
class ScreencopyFrame {
  public:
    // Asks for a capture of the output, or of a region of it in the output's logical pixels
    // (origin at its top-left, lying inside it); the cursor is left out.
    static std::unique_ptr<ScreencopyFrame> capture(zwlr_screencopy_manager_v1* manager,
                                                    wl_output* output,
                                                    const std::optional<Rect>& region);
    ~ScreencopyFrame();
    ScreencopyFrame(const ScreencopyFrame&) = delete;
    ScreencopyFrame& operator=(const ScreencopyFrame&) = delete;

    // True once the compositor has described every buffer layout it can fill (or failed).
    bool described() const;
    // The BGRX layout the compositor offered, or why there is none.
    Result<BufferLayout> bgrxLayout() const;
    // Sends the copy into `buffer`. With damage the compositor waits until the output changed
    // since the previous copy of this client and reports the changed rectangles.
    void copyInto(const ShmBuffer& buffer, bool withDamage);
    // True once the copy is ready or failed.
    bool finished() const { return ready_ || failed_; }
    bool failed() const { return failed_; }
    // Rows come bottom-up (the compositor said so): the reader must flip them.
    bool yInverted() const { return yInverted_; }
    // What changed since the previous copy, in buffer pixels (copies with damage only).
    const std::vector<Rect>& damage() const { return damage_; }

  private:
    ScreencopyFrame() = default;
    struct Listener;

    zwlr_screencopy_frame_v1* frame_ = nullptr;
    std::optional<BufferLayout> bgrx_;
    std::uint32_t otherFormat_ = 0;
    bool anyBuffer_ = false;
    bool bufferDone_ = false;
    bool ready_ = false;
    bool failed_ = false;
    bool yInverted_ = false;
    std::vector<Rect> damage_;
};

// Copies an output, or a region of it, into a new shared-memory buffer, blocking until the copy
// is ready; `reuse` is taken when its layout fits. Rows are flipped when the compositor delivered
// them bottom-up.
Result<std::unique_ptr<ShmBuffer>> copyOutput(const Connection& connection,
                                              zwlr_screencopy_manager_v1* manager, wl_shm* shm,
                                              wl_output* output, const std::optional<Rect>& region,
                                              std::unique_ptr<ShmBuffer> reuse = nullptr);

// Puts rows stored bottom-up into top-down order, in place.
void flipRows(const ShmBuffer& buffer);

} // namespace zentu::wayland
