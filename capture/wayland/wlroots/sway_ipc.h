#pragma once

// A client of sway's IPC socket (SWAYSOCK): a message is the magic "i3-ipc", the payload length
// and the message type (32-bit, host order), then the payload; the reply has the same header.

#include "capture/result.h"

#include <string>

namespace zentu::wayland {

// The JSON tree of every output, workspace and window (message type 4, get_tree) from the socket
// at `socketPath`.
Result<std::string> swayGetTree(const std::string& socketPath);

} // namespace zentu::wayland
