// The functions of libpipewire-0.3.so.0 the program calls; a new call into the library adds its
// name here (the portable build's link names any that is missing).
#include "capture/runtime/symbol_table.h"

// Lets the program call PipeWire by its usual function names without linking to it. The list feeds
// three expansions: a slot, a jump routine and a table row per name, so X(pw_init) gives
// zentu_slot_pw_init, a global pw_init and the row {"pw_init", &zentu_slot_pw_init}. Calls abort
// until requireLibrary has filled the slots. Each name must be spelled exactly as the library
// exports it, because the same token becomes both the label and the string given to dlsym.
#define ZENTU_PIPEWIRE_FUNCTIONS(X)                                                                \
    X(pw_context_connect)                                                                          \
    X(pw_context_connect_fd)                                                                       \
    X(pw_context_destroy)                                                                          \
    X(pw_context_new)                                                                              \
    X(pw_core_disconnect)                                                                          \
    X(pw_init)                                                                                     \
    X(pw_properties_new)                                                                           \
    X(pw_proxy_destroy)                                                                            \
    X(pw_stream_add_listener)                                                                      \
    X(pw_stream_connect)                                                                           \
    X(pw_stream_dequeue_buffer)                                                                    \
    X(pw_stream_destroy)                                                                           \
    X(pw_stream_new)                                                                               \
    X(pw_stream_queue_buffer)                                                                      \
    X(pw_stream_update_params)                                                                     \
    X(pw_thread_loop_destroy)                                                                      \
    X(pw_thread_loop_get_loop)                                                                     \
    X(pw_thread_loop_lock)                                                                         \
    X(pw_thread_loop_new)                                                                          \
    X(pw_thread_loop_start)                                                                        \
    X(pw_thread_loop_stop)                                                                         \
    X(pw_thread_loop_unlock)

// Stands at global scope because the macro opens zentu::runtime itself for the getter; the slots
// and jump routines stay outside it under their plain C names. The soname is both what dlopen is
// given and what the user reads on failure, as in "<needer> needs libpipewire-0.3.so.0, which is
// not installed".
ZENTU_RUNTIME_LIBRARY(pipewireSymbols, "libpipewire-0.3.so.0", ZENTU_PIPEWIRE_FUNCTIONS)
