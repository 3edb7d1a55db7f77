#pragma once

// Owners of Wayland protocol objects: each releases its object with the request or call that the
// object's interface names for it, once, when the owner goes.

#include <memory>

namespace zentu::wayland {

// Calls `release` on a non-null object.
template <auto release> struct ReleaseWith {
    template <class T> void operator()(T* object) const {
        if (object) {
            release(object);
        }
    }
};

// A move-only owner of one protocol object, released by `release` (a destroy or release request).
// For use in .cpp files: the generated release functions are static inline, so a class in a
// header that held such an owner would have internal linkage. A header holds a protocol object
// through a unique_ptr with a release type of its own whose call its .cpp defines.
template <class T, auto release> using Owned = std::unique_ptr<T, ReleaseWith<release>>;

} // namespace zentu::wayland
