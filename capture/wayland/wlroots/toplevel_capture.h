#pragma once

// One window's own buffer on a compositor that offers toplevel image capture (sway 1.12 with
// wlroots 0.20): the window's handle from ext-foreign-toplevel-list, an image capture source made
// from it, and one ext-image-copy-capture frame copied into a shared-memory buffer by the frame
// driver. Whatever covers the window is not in it.

#include "capture/image.h"
#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <memory>
#include <string>

namespace zentu::wayland {

// The list the capture finds the window in (the copy manager and the toplevel source's are named
// in wlroots_backend.h).
inline constexpr const char* toplevelListGlobal = "ext_foreign_toplevel_list_v1";

// Copies the one open toplevel with that app_id and title. Errors: a global missing, no such
// toplevel, two toplevels alike (which of them is meant cannot be told), a failed copy.
Result<std::shared_ptr<Image>> copyToplevel(const Connection& connection,
                                            const std::string& appId, const std::string& title);

} // namespace zentu::wayland
