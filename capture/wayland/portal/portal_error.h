#pragma once

// Errors of the desktop portal path (D-Bus and PipeWire) as values naming what failed.

#include "capture/result.h"

#include <string>
#include <string_view>

namespace zentu::portal {

class BusError;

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

// "<what>: <D-Bus error name>: <message>", or the errno text when the call failed locally
// (negative return of an sd-bus function).
Error busCallError(std::string_view what, int result, const BusError& error);

// "<what>: <errno text>" for a negative sd-bus or PipeWire return value.
Error errnoError(std::string_view what, int result, ErrorKind kind = ErrorKind::failed);

} // namespace zentu::portal
