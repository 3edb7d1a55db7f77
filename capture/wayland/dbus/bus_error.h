#pragma once

// Errors of session-bus calls as values naming what failed, for every user of the bus.

#include "capture/result.h"

#include <string>
#include <string_view>

namespace zentu::dbus {

class BusError;

// The domain of every error this module makes.
inline constexpr const char* busDomain = "DBus";

// An error with a text a user understands; `code` is a negative errno where there is one.
Error busError(std::string text, ErrorKind kind = ErrorKind::failed, int code = -1);

// "<what>: <D-Bus error name>: <message>", or the errno text when the call failed locally
// (negative return of an sd-bus function).
Error busCallError(std::string_view what, int result, const BusError& error);

// "<what>: <errno text>" for a negative sd-bus return value.
Error errnoError(std::string_view what, int result, ErrorKind kind = ErrorKind::failed);

} // namespace zentu::dbus
