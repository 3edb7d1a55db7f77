#include "capture/runtime/shared_object.h"

#include "capture/runtime/runtime_library.h"

#include <dlfcn.h>
#include <string_view>
#include <utility>

namespace zentu::runtime {

Result<SharedObject> SharedObject::open(const std::string& soname) {
    // RTLD_NODELETE: the library stays mapped after dlclose, so a thread that is still inside
    // it while the process ends (a library's own worker thread) never runs unmapped code.
    void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        return Error{libraryDomain, -1, std::string(reason ? reason : soname),
                     ErrorKind::libraryUnavailable};
    }
    return SharedObject(handle);
}

SharedObject::SharedObject(SharedObject&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
    if (this != &other) {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedObject::~SharedObject() {
    if (handle_ != nullptr) {
        ::dlclose(handle_);
    }
}

void* SharedObject::symbol(const char* name) const {
    return ::dlsym(handle_, name);
}

} // namespace zentu::runtime
