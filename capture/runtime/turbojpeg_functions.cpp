// The functions of libturbojpeg.so.0 the program calls, where it is not linked in statically; a
// new call into the library adds its name here (the link names any that is missing).
#include "capture/runtime/symbol_table.h"

#define ZENTU_TURBOJPEG_FUNCTIONS(X)                                                               \
    X(tjCompress2)                                                                                 \
    X(tjDestroy)                                                                                   \
    X(tjFree)                                                                                      \
    X(tjGetErrorStr2)                                                                              \
    X(tjInitCompress)

ZENTU_RUNTIME_LIBRARY(turbojpegSymbols, "libturbojpeg.so.0", ZENTU_TURBOJPEG_FUNCTIONS)
