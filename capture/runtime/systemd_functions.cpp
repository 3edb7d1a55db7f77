// The functions of libsystemd.so.0 the program calls; a new call into the library adds its name
// here (the portable build's link names any that is missing).
#include "capture/runtime/symbol_table.h"

// Makes the sd-bus calls of libsystemd available through slots that are filled at run time. A call
// jumps through its slot with registers and stack as the caller left them, which is why variadic
// functions such as sd_bus_call_method, sd_bus_message_append and sd_bus_message_read need no
// special entry. The list is all or nothing: if the installed library lacks one name, load fills
// no slot and requireLibrary reports the whole library as unavailable, so each added name also
// raises what the desktop must provide. Entries take no comma or semicolon between them, since
// each expansion brings its own ending.
#define ZENTU_SYSTEMD_FUNCTIONS(X)                                                                 \
    X(sd_bus_call)                                                                                 \
    X(sd_bus_call_method)                                                                          \
    X(sd_bus_error_free)                                                                           \
    X(sd_bus_error_is_set)                                                                         \
    X(sd_bus_flush)                                                                                \
    X(sd_bus_flush_close_unref)                                                                    \
    X(sd_bus_get_events)                                                                           \
    X(sd_bus_get_fd)                                                                               \
    X(sd_bus_get_property_trivial)                                                                 \
    X(sd_bus_get_timeout)                                                                          \
    X(sd_bus_get_unique_name)                                                                      \
    X(sd_bus_match_signal)                                                                         \
    X(sd_bus_message_append)                                                                       \
    X(sd_bus_message_append_basic)                                                                 \
    X(sd_bus_message_close_container)                                                              \
    X(sd_bus_message_enter_container)                                                              \
    X(sd_bus_message_exit_container)                                                               \
    X(sd_bus_message_new_method_call)                                                              \
    X(sd_bus_message_open_container)                                                               \
    X(sd_bus_message_peek_type)                                                                    \
    X(sd_bus_message_read)                                                                         \
    X(sd_bus_message_read_basic)                                                                   \
    X(sd_bus_message_read_strv)                                                                    \
    X(sd_bus_message_ref)                                                                          \
    X(sd_bus_message_set_expect_reply)                                                             \
    X(sd_bus_message_skip)                                                                         \
    X(sd_bus_message_unref)                                                                        \
    X(sd_bus_open_user)                                                                            \
    X(sd_bus_process)                                                                              \
    X(sd_bus_send)                                                                                 \
    X(sd_bus_slot_unref)

// Defines systemdSymbols(), which tableOf returns for RuntimeLibrary::systemd. The table is a
// static constant, so the reference stays valid for the whole process, and load walks its rows
// twice: first to look up each address, then to store address i in slot i. Both passes use the
// same row order, so the order of names in the list has no effect on which function a slot gets.
ZENTU_RUNTIME_LIBRARY(systemdSymbols, "libsystemd.so.0", ZENTU_SYSTEMD_FUNCTIONS)
