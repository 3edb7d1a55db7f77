/*
 * Packs a text, kind and code into an error under the portal's domain.
 */
#include "capture/wayland/portal/portal_error.h"

namespace zentu::portal {

Error portalError(std::string text, ErrorKind kind, int code) {
    return Error{portalDomain, code, std::move(text), kind};
}

} // namespace zentu::portal
