#pragma once

// Errors of the desktop portal's own requests as values naming what failed; the bus's and the
// stream's errors are dbus/bus_error.h's and pipewire/pipewire_error.h's.

#include "capture/result.h"

#include <string>

namespace zentu::portal {

// The domain of every error this module makes.
inline constexpr const char* portalDomain = "Portal";

// Why a command failed when the desktop did not grant screen capture in time; on standard error
// it reads "zentu-capture: the desktop did not grant screen capture".
inline constexpr const char* notGrantedText = "the desktop did not grant screen capture";

// Why a scroll was not delivered when the user left the pointer out of the grant, or refused
// or left unanswered the dialog that asked for it.
inline constexpr const char* pointerNotGrantedText = "the desktop did not grant the pointer";

// Why a command failed when the program stopped waiting for the dialog's answer because it ends.
inline constexpr const char* stoppedWaitingText =
    "stopped waiting for the desktop's answer: the program is ending";

// An error with a text a user understands; `code` is the portal's response code or a negative
// errno where there is one.
Error portalError(std::string text, ErrorKind kind = ErrorKind::failed, int code = -1);

} // namespace zentu::portal
