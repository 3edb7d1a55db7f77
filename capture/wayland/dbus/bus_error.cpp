/*
 * Turns failed bus calls into Error values, all built by busError so that they share one domain.
 */
#include "capture/wayland/dbus/bus_error.h"

#include "capture/wayland/dbus/bus_owners.h"

#include <cstring>

namespace zentu::dbus {

Error busError(std::string text, ErrorKind kind, int code) {
    return Error{busDomain, code, std::move(text), kind};
}

Error busCallError(std::string_view what, int result, const BusError& error) {
    std::string text(what);
    // A D-Bus error that is set wins over the errno text; its name and message are optional.
    if (error.isSet()) {
        text += ": ";
        text += error.name() != nullptr ? error.name() : "unnamed D-Bus error";
        if (error.message() != nullptr) {
            text += ": ";
            text += error.message();
        }
        return busError(std::move(text), ErrorKind::failed, result);
    }
    return errnoError(what, result);
}

Error errnoError(std::string_view what, int result, ErrorKind kind) {
    // strerror wants a positive errno: -2 is looked up as 2, while the stored code stays -2.
    return busError(std::string(what) + ": " + std::strerror(result < 0 ? -result : result), kind,
                    result);
}

} // namespace zentu::dbus
