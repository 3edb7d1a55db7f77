#pragma once

#include "capture/result.h"

#include <string>

namespace zentu::wayland {

// An error of the Wayland platform, with a text a user understands.
inline Error waylandError(std::string text, ErrorKind kind = ErrorKind::failed) {
    return Error{"Wayland", -1, std::move(text), kind};
}

} // namespace zentu::wayland
