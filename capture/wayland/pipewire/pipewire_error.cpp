/*
 * Builds error values in the PipeWire domain; an errno result of either sign gets its text, while
 * the code keeps the sign it came with.
 */
#include "capture/wayland/pipewire/pipewire_error.h"

#include <cstring>

namespace zentu::pipewire {

Error pipeWireError(std::string text, ErrorKind kind, int code) {
    return Error{pipeWireDomain, code, std::move(text), kind};
}

Error errnoError(std::string_view what, int result, ErrorKind kind) {
    return pipeWireError(std::string(what) + ": " + std::strerror(result < 0 ? -result : result),
                         kind, result);
}

} // namespace zentu::pipewire
