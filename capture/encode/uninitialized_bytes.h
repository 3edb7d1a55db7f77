#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentu::png {

// A byte buffer left uninitialised, for scratch space that is written before it is read: zeroing
// it would be one more pass over memory that is overwritten at once.
inline std::unique_ptr<std::uint8_t[]> uninitializedBytes(std::size_t count) {
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[count]);
}

} // namespace zentu::png
