#pragma once

// One window's own buffer on a compositor that offers toplevel image capture (sway 1.12 with
// wlroots 0.20): the window's handle from ext-foreign-toplevel-list, an image capture source made
// from it, and one ext-image-copy-capture frame copied into a shared-memory buffer by the frame
// driver. Whatever covers the window is not in it.

#include "capture/image.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"
#include "capture/wayland/shm_buffer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zentu::wayland {

// The list the capture finds the window in (the copy manager and the toplevel source's are named
// in wlroots_backend.h).
inline constexpr const char* toplevelListGlobal = "ext_foreign_toplevel_list_v1";

// One toplevel held for copies: its handle found once, an image capture source made from it.
// Used by one thread; its events arrive while the connection dispatches.
class ToplevelCapture {
  public:
    // The one open toplevel with that app_id and title. Errors: a global missing, no such
    // toplevel, two toplevels alike (which of them is meant cannot be told).
    static Result<std::unique_ptr<ToplevelCapture>>
    open(const Connection& connection, const std::string& appId, const std::string& title);
    ~ToplevelCapture();
    ToplevelCapture(const ToplevelCapture&) = delete;
    ToplevelCapture& operator=(const ToplevelCapture&) = delete;

    // Copies the window's buffer once, dispatching with `dispatch` (false: give up, a stop),
    // into the capture's buffer: its pixels until the next copy; none when `dispatch` gave up.
    Result<std::optional<ImageView>> copy(const std::function<Result<bool>()>& dispatch);
    // The copied buffer, taken out of the capture (for a copy made once).
    std::unique_ptr<ShmBuffer> takeBuffer();
    // True once the compositor said the window closed.
    bool closed() const;

  private:
    struct Objects;
    explicit ToplevelCapture(std::unique_ptr<Objects> objects);
    std::unique_ptr<Objects> objects_;
};

// Copies the one open toplevel with that app_id and title. Errors: a global missing, no such
// toplevel, two toplevels alike (which of them is meant cannot be told), a failed copy.
Result<std::shared_ptr<Image>> copyToplevel(const Connection& connection, const std::string& appId,
                                            const std::string& title);

} // namespace zentu::wayland
