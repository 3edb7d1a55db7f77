#pragma once

// The one place that chooses how the outputs of a compositor are copied: ext-image-copy-capture
// where the compositor offers it with output sources, wlroots' screencopy otherwise. The choice is
// made once, when the globals are bound; single shots and streams both copy through it.

#include "capture/result.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/frame_copy.h"

#include <memory>

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct ext_image_copy_capture_manager_v1;
struct ext_output_image_capture_source_manager_v1;

namespace zentu::wayland {

// How outputs are copied on one connection.
enum class CaptureMethod { imageCopyCapture, screencopy };

// The globals of the chosen method, bound at the versions this program speaks and released when
// the owner goes.
class OutputCapture {
  public:
    // Binds the best method the compositor offers; fails naming the screencopy global (the one
    // every wlroots compositor has long offered) when there is none, `operation` saying what
    // could not be done.
    static Result<std::unique_ptr<OutputCapture>> bind(const Connection& connection,
                                                       const std::string& operation);

    OutputCapture() = default;
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture();

    CaptureMethod method() const { return method_; }
    wl_shm* shm() const { return shm_; }
    // A capture source for one output: a session of its own for ext-image-copy-capture.
    std::unique_ptr<FrameSource> sourceFor(wl_output* output) const;

  private:
    CaptureMethod method_ = CaptureMethod::screencopy;
    wl_shm* shm_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    ext_image_copy_capture_manager_v1* imageCopy_ = nullptr;
    ext_output_image_capture_source_manager_v1* outputSources_ = nullptr;
};

// True when the compositor offers what OutputCapture can bind.
bool offersOutputCapture(const Connection& connection);

// Copies a whole output into a new shared-memory buffer, blocking until the copy is ready.
Result<std::unique_ptr<ShmBuffer>> copyOutput(const Connection& connection,
                                              const OutputCapture& capture, wl_output* output);

} // namespace zentu::wayland
