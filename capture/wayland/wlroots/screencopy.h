#pragma once

// wlroots' screencopy protocol as a capture method: the compositor says which buffer layout it
// can fill, the client hands it a wl_shm buffer of that layout, the compositor copies the output
// (or a region of it) into the buffer and says when it is ready. The sequence itself is the frame
// driver's (frame_driver.h); this file holds the protocol's frame and the globals it needs.

#include "capture/result.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/frame_copy.h"

#include <memory>
#include <optional>

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct zwlr_screencopy_frame_v1;

namespace zentu::wayland {

// The globals a screencopy needs, bound at the versions this program speaks and released when
// the owner goes; one the compositor does not offer stays null.
class ScreencopyGlobals {
  public:
    static ScreencopyGlobals bind(const Connection& connection);

    zwlr_screencopy_manager_v1* manager() const { return manager_.get(); }
    wl_shm* shm() const { return shm_.get(); }
    bool complete() const { return manager_ && shm_; }

  private:
    // Release each global when its owner goes.
    struct ManagerRelease {
        void operator()(zwlr_screencopy_manager_v1* manager) const;
    };
    struct ShmRelease {
        void operator()(wl_shm* shm) const;
    };

    std::unique_ptr<zwlr_screencopy_manager_v1, ManagerRelease> manager_;
    std::unique_ptr<wl_shm, ShmRelease> shm_;
};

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

// Copies a whole output into a new shared-memory buffer, blocking until the copy is ready.
Result<std::unique_ptr<ShmBuffer>> copyOutput(const Connection& connection,
                                              const ScreencopyGlobals& globals, wl_output* output);

} // namespace zentu::wayland
