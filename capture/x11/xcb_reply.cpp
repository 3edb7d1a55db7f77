/*
 * Turns failures of X requests into errors with readable text. checkRequest() separates a request
 * the server refused, described by describeXError(), from a connection that is gone, which gets
 * the displayGone kind so callers can tell the two apart.
 */
#include "capture/x11/xcb_reply.h"

#include "capture/x11/x11_error.h"

#include <array>
#include <cstdio>

namespace zentu::x11 {

namespace {

// Names of the core protocol errors, indexed by error code.
constexpr std::array<const char*, 18> coreErrorNames = {
    "Success",   "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
    "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
    "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};

} // namespace

// Codes past the table, 18 and up, read "extension error". Code 3 on resource 26 in DamageCreate
// gives "X error BadWindow (3) in DamageCreate on resource 0x1a".
std::string describeXError(const xcb_generic_error_t& error, std::string_view request) {
    std::string name = error.error_code < coreErrorNames.size() ? coreErrorNames[error.error_code]
                                                                : "extension error";
    char resource[32];
    std::snprintf(resource, sizeof resource, "0x%x", static_cast<unsigned>(error.resource_id));
    return "X error " + name + " (" + std::to_string(error.error_code) + ") in " +
           std::string(request) + " on resource " + resource;
}

Error lostConnectionError() {
    return x11Error("lost connection to the X server", ErrorKind::displayGone);
}

// The cookie must come from a checked request; xcb_request_check() then waits for the server's
// verdict.
Status checkRequest(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                    std::string_view request) {
    const XcbPtr<xcb_generic_error_t> error(xcb_request_check(connection, cookie));
    if (error) {
        return x11Error(describeXError(*error, request));
    }
    // A broken connection can also yield no error object, so null alone does not prove success.
    if (xcb_connection_has_error(connection)) {
        return lostConnectionError();
    }
    return Done{};
}

} // namespace zentu::x11
