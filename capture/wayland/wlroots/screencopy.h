#pragma once

// wlroots' screencopy protocol as a capture method: the compositor says which buffer layout it
// can fill, the client hands it a wl_shm buffer of that layout, the compositor copies the output
// (or a region of it) into the buffer and says when it is ready. The sequence itself is the frame
// driver's (frame_driver.h); this file holds the protocol's frame; capture_method.h binds its
// globals.

#include "capture/result.h"
#include "capture/wayland/frame_copy.h"

#include <memory>
#include <optional>

struct wl_output;
struct zwlr_screencopy_manager_v1;
struct zwlr_screencopy_frame_v1;

namespace zentu::wayland {

// One screencopy frame of one output.
class ScreencopyFrame final : public FrameCopy {
  public:
    ScreencopyFrame(zwlr_screencopy_manager_v1* manager, wl_output* output,
                    const std::optional<Rect>& region);
    ~ScreencopyFrame() override;
    ScreencopyFrame(const ScreencopyFrame&) = delete;
    ScreencopyFrame& operator=(const ScreencopyFrame&) = delete;

    bool described() const override;
    Result<BufferLayout> bgrxLayout() const override;
    void copyInto(const ShmBuffer& buffer, bool withDamage) override;
    bool finished() const override { return ready_ || failed_; }
    bool failed() const override { return failed_; }
    bool yInverted() const override { return yInverted_; }

  private:
    struct Listener;

    zwlr_screencopy_frame_v1* frame_ = nullptr;
    std::optional<BufferLayout> bgrx_;
    std::uint32_t otherFormat_ = 0;
    bool anyBuffer_ = false;
    bool bufferDone_ = false;
    bool ready_ = false;
    bool failed_ = false;
    bool yInverted_ = false;
};

// Screencopy as the capture method of one output.
class ScreencopySource final : public FrameSource {
  public:
    ScreencopySource(zwlr_screencopy_manager_v1* manager, wl_output* output)
        : manager_(manager), output_(output) {}
    std::unique_ptr<FrameCopy> requestCopy(const std::optional<Rect>& region) override;

  private:
    zwlr_screencopy_manager_v1* manager_;
    wl_output* output_;
};

} // namespace zentu::wayland
