#pragma once

#include "capture/result.h"

#include <string>

namespace zentu::runtime {

// One dlopen handle, closed by the destructor. Opened by soname only, so the dynamic linker's
// own search (the system's library folders) decides which file is loaded, never a path from the
// environment or the working folder.
class SharedObject {
  public:
    // The library, or why it could not be opened.
    static Result<SharedObject> open(const std::string& soname);

    SharedObject(SharedObject&& other) noexcept;
    SharedObject& operator=(SharedObject&& other) noexcept;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    ~SharedObject();

    // The address of a function the library exports, or nullptr.
    void* symbol(const char* name) const;

  private:
    explicit SharedObject(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

} // namespace zentu::runtime
