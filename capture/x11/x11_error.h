#pragma once

#include "capture/result.h"

#include <string>

namespace zentu::x11 {

// An error of the X11 platform, with a text a user understands; `code` is an errno or an X error
// code where there is one.
inline Error x11Error(std::string text, ErrorKind kind = ErrorKind::failed, int code = -1) {
    return Error{"X11", code, std::move(text), kind};
}

} // namespace zentu::x11
