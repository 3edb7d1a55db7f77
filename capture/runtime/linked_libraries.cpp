#include "capture/runtime/runtime_library.h"

namespace zentu::runtime {

// The normal build links every library: the dynamic linker has loaded them before main.
Status requireLibrary(RuntimeLibrary, std::string_view) {
    return Done{};
}

} // namespace zentu::runtime
