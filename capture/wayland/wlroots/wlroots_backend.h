#pragma once

// The backend for wlroots compositors (sway, Hyprland, river, labwc ...): screencopy for grabs
// and streams, the virtual pointer for the wheel, foreign-toplevel (and sway's IPC, when its
// socket is known) for the window list. No consent dialog is involved.

#include "capture/diagnostics.h"
#include "capture/wayland/backend.h"

#include <memory>
#include <optional>
#include <string>

namespace zentu::wayland {

class Connection;
class Outputs;

// The protocol globals this backend uses, by interface name.
inline constexpr const char* screencopyGlobal = "zwlr_screencopy_manager_v1";
inline constexpr const char* virtualPointerGlobal = "zwlr_virtual_pointer_manager_v1";
inline constexpr const char* foreignToplevelGlobal = "zwlr_foreign_toplevel_manager_v1";
// ext-image-copy-capture's manager and its source of whole outputs: where both are offered,
// outputs are copied through them instead of screencopy.
inline constexpr const char* imageCopyCaptureGlobal = "ext_image_copy_capture_manager_v1";
inline constexpr const char* outputCaptureSourceGlobal =
    "ext_output_image_capture_source_manager_v1";
// The one protocol that gives a toplevel's own buffer, whatever covers it.
inline constexpr const char* toplevelImageCaptureGlobal =
    "ext_foreign_toplevel_image_capture_source_manager_v1";

// A wlroots backend on the connection; `swaySocket` is sway's IPC socket, when known. Operations
// whose global the compositor does not offer fail with a line naming it.
std::unique_ptr<Backend> makeWlrootsBackend(const Connection& connection, const Outputs& outputs,
                                            std::optional<std::string> swaySocket,
                                            DiagnosticSink& log);

} // namespace zentu::wayland
