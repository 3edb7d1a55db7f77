// The functions of libwayland-client.so.0 the program calls; a new call into the library adds its
// name here (the portable build's link names any that is missing).
#include "capture/runtime/symbol_table.h"

#include <wayland-version.h>

#define ZENTU_WAYLAND_CLIENT_FUNCTIONS(X)                                                          \
    X(wl_display_cancel_read)                                                                      \
    X(wl_display_connect)                                                                          \
    X(wl_display_disconnect)                                                                       \
    X(wl_display_dispatch)                                                                         \
    X(wl_display_dispatch_pending)                                                                 \
    X(wl_display_flush)                                                                            \
    X(wl_display_get_error)                                                                        \
    X(wl_display_get_fd)                                                                           \
    X(wl_display_get_protocol_error)                                                               \
    X(wl_display_prepare_read)                                                                     \
    X(wl_display_read_events)                                                                      \
    X(wl_display_roundtrip)                                                                        \
    X(wl_proxy_add_listener)                                                                       \
    X(wl_proxy_destroy)                                                                            \
    X(wl_proxy_get_version)                                                                        \
    X(wl_proxy_marshal)                                                                            \
    X(wl_proxy_marshal_constructor)                                                                \
    X(wl_proxy_marshal_constructor_versioned)

// Headers from libwayland 1.20 on make every request through wl_proxy_marshal_flags; a binary
// built with them needs a library that has it, as one linked the usual way would.
#if WAYLAND_VERSION_MAJOR > 1 || (WAYLAND_VERSION_MAJOR == 1 && WAYLAND_VERSION_MINOR >= 20)
#define ZENTU_WAYLAND_CLIENT_ALL_FUNCTIONS(X)                                                      \
    ZENTU_WAYLAND_CLIENT_FUNCTIONS(X)                                                              \
    X(wl_proxy_marshal_flags)
#else
#define ZENTU_WAYLAND_CLIENT_ALL_FUNCTIONS(X) ZENTU_WAYLAND_CLIENT_FUNCTIONS(X)
#endif

ZENTU_RUNTIME_LIBRARY(waylandClientSymbols, "libwayland-client.so.0",
                      ZENTU_WAYLAND_CLIENT_ALL_FUNCTIONS)
