#pragma once

#include "capture/result.h"

#include <cstdint>
#include <string>

namespace zentu::wayland {

// An error of the Wayland platform, with a text a user understands.
inline Error waylandError(std::string text, ErrorKind kind = ErrorKind::failed) {
    return Error{"Wayland", -1, std::move(text), kind};
}

// "display <id> is gone": the display's output left the compositor.
inline Error displayGone(std::uint32_t id) {
    return waylandError("display " + std::to_string(id) + " is gone");
}

// "cannot take a screenshot: this compositor offers no zwlr_screencopy_manager_v1 (...)"
inline Error missingGlobal(const std::string& operation, const char* global) {
    return waylandError("cannot " + operation + ": this compositor offers no " + global +
                        " (wlroots compositors such as sway offer it)");
}

} // namespace zentu::wayland
