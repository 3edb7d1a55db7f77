#pragma once

// The ext-image-copy-capture protocol as a capture method: a session on an image capture source
// (an output's, a window's) tells once which buffer size and shared-memory formats it fills, then
// copies the whole source into one client buffer per frame. After a session's first frame the
// compositor answers a copy only once the source changed, so a stream's frames follow the damage.
// The protocol knows no region: a copy is always the whole source, and the reader crops.

#include "capture/wayland/frame_copy.h"

#include <cstdint>
#include <memory>
#include <optional>

struct wl_output;
struct ext_image_copy_capture_manager_v1;
struct ext_image_copy_capture_session_v1;
struct ext_image_copy_capture_frame_v1;
struct ext_output_image_capture_source_manager_v1;
struct ext_image_capture_source_v1;

namespace zentu::wayland {

// What a session learnt of the buffers it fills; renewed whenever the compositor sends a new
// batch of constraints.
struct ImageCopyConstraints {
    int width = 0;
    int height = 0;
    std::optional<std::uint32_t> bgrxFormat;
    std::optional<std::uint32_t> otherFormat;
    bool done = false;
    bool stopped = false;
};

// One capture session of one image capture source (an output's, a toplevel's): the source, the
// session and its constraints. Copies come one at a time, as the protocol allows.
class ImageCopySource final : public FrameSource {
  public:
    // A session on `source`, which this object owns from now on and destroys after the session;
    // `what` names what is copied ("the output", "the window") in its errors.
    ImageCopySource(ext_image_copy_capture_manager_v1* manager, ext_image_capture_source_v1* source,
                    const char* what);
    // A session on a capture source of the whole output.
    static std::unique_ptr<ImageCopySource>
    ofOutput(ext_image_copy_capture_manager_v1* manager,
             ext_output_image_capture_source_manager_v1* sources, wl_output* output);
    ~ImageCopySource() override;
    ImageCopySource(const ImageCopySource&) = delete;
    ImageCopySource& operator=(const ImageCopySource&) = delete;

    // The region is not sent: the copy is of the whole output (see copiesWholeOutput).
    std::unique_ptr<FrameCopy> requestCopy(const std::optional<Rect>& region) override;
    bool copiesWholeOutput() const override { return true; }

  private:
    struct Listener;

    ext_image_capture_source_v1* source_ = nullptr;
    ext_image_copy_capture_session_v1* session_ = nullptr;
    const char* what_;
    // The batch being received and the last complete one.
    ImageCopyConstraints pending_;
    ImageCopyConstraints constraints_;
};

// One frame of a session.
class ImageCopyFrame final : public FrameCopy {
  public:
    ImageCopyFrame(ext_image_copy_capture_session_v1* session,
                   const ImageCopyConstraints& constraints, const char* what);
    ~ImageCopyFrame() override;
    ImageCopyFrame(const ImageCopyFrame&) = delete;
    ImageCopyFrame& operator=(const ImageCopyFrame&) = delete;

    bool described() const override { return constraints_.done || constraints_.stopped; }
    Result<BufferLayout> bgrxLayout() const override;
    // Each copy damages the whole buffer: the compositor then fills every pixel, whichever
    // buffer this is. Whether it waits for a change is the session's (after its first frame).
    void copyInto(const ShmBuffer& buffer, bool withDamage) override;
    bool finished() const override { return ready_ || failed_ || constraints_.stopped; }
    bool failed() const override { return failed_ || (!ready_ && constraints_.stopped); }
    bool yInverted() const override { return false; }

  private:
    struct Listener;

    ext_image_copy_capture_frame_v1* frame_ = nullptr;
    // The session's constraints as they stand: a frame made before they came waits for them.
    const ImageCopyConstraints& constraints_;
    const char* what_;
    bool ready_ = false;
    bool failed_ = false;
};

} // namespace zentu::wayland
