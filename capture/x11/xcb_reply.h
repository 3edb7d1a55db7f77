#pragma once

// Ownership of xcb replies and errors, and the one helper that turns a cookie into a reply or an
// error value. Every reply and error xcb hands out is malloc'ed and must be freed by the caller.

#include "capture/x11/x11_error.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Frees what xcb allocated with malloc.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

// An owned xcb reply (or error, or any malloc'ed xcb result).
template <class T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// "X error BadMatch (8) in GetImage on resource 0x200001": names the error, the request and the
// resource, as a user or a bug report needs them.
std::string describeXError(const xcb_generic_error_t& error, std::string_view request);

// The error every call returns once the connection has broken.
Error lostConnectionError();

// Waits for the reply of one request: the reply, or an error naming the request.
template <class ReplyFunction, class Cookie>
auto fetchReply(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie,
                std::string_view request)
    -> Result<XcbPtr<std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>>> {
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>> reply(
        replyFunction(connection, cookie, &rawError));
    const XcbPtr<xcb_generic_error_t> error(rawError);
    if (reply) {
        return reply;
    }
    if (error) {
        return x11Error(describeXError(*error, request));
    }
    return lostConnectionError();
}

// Waits for the reply of one request whose failure only means "absent" (a window that vanished,
// a property never set): the reply, or null. The error, if any, is freed.
template <class ReplyFunction, class Cookie>
auto replyOrNull(xcb_connection_t* connection, ReplyFunction replyFunction, Cookie cookie)
    -> XcbPtr<std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>> {
    xcb_generic_error_t* rawError = nullptr;
    XcbPtr<std::remove_pointer_t<decltype(replyFunction(connection, cookie, nullptr))>> reply(
        replyFunction(connection, cookie, &rawError));
    const XcbPtr<xcb_generic_error_t> error(rawError);
    return reply;
}

// Waits for a checked void request: done, or an error naming the request.
Status checkRequest(xcb_connection_t* connection, xcb_void_cookie_t cookie,
                    std::string_view request);

} // namespace zentu::x11
