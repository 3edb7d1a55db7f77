#pragma once

// Errors of PipeWire streams as values naming what failed, for every backend that reads one.

#include "capture/result.h"

#include <string>
#include <string_view>

namespace zentu::pipewire {

// The domain of every error this module makes.
inline constexpr const char* pipeWireDomain = "PipeWire";

// An error with a text a user understands; `code` is a negative errno where there is one.
Error pipeWireError(std::string text, ErrorKind kind = ErrorKind::failed, int code = -1);

// "<what>: <errno text>" for a negative PipeWire return value or an errno.
Error errnoError(std::string_view what, int result, ErrorKind kind = ErrorKind::failed);

} // namespace zentu::pipewire
