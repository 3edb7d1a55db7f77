#pragma once

#include "capture/result.h"

#include <string_view>

namespace zentu::runtime {

// The shared libraries only some platforms need, and TurboJPEG, which only a JPEG reply needs
// (opened at run time only where it is not linked in statically). The Debian package links them as
// usual; the portable build opens them with dlopen on first need, so a desktop without them still
// runs every X11 mode.
enum class RuntimeLibrary { waylandClient, systemd, pipewire, turbojpeg };

// The domain of the errors requireLibrary returns.
inline constexpr const char* libraryDomain = "Library";

// Ok when the program may call into the library: always in the normal build; in the portable
// build once the library is loaded and every function the program calls was found in it.
// Otherwise one line for the user: "<needer> needs <soname>, which is not installed".
Status requireLibrary(RuntimeLibrary library, std::string_view needer);

} // namespace zentu::runtime
