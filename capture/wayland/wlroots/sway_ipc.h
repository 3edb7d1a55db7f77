#pragma once

// A client of sway's IPC socket (SWAYSOCK): a message is the magic "i3-ipc", the payload length
// and the message type (32-bit, host order), then the payload; the reply has the same header.

#include "capture/result.h"

#include <optional>
#include <string>

namespace zentu::wayland {

// The JSON tree of every output, workspace and window (message type 4, get_tree) from the socket
// at `socketPath`.
Result<std::string> swayGetTree(const std::string& socketPath);

struct SwayWindow;

// The window whose container id the window list gives as `hostId`, from the tree at the socket
// (none known without it); else "no open window has the id ..." or why the tree could not be read.
Result<SwayWindow> swayWindowWithId(const std::optional<std::string>& socketPath,
                                    const std::string& hostId);

} // namespace zentu::wayland
