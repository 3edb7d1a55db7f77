#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu::analysis {

// Sum of |a[i] - b[i]| over n bytes: the inner loop of every comparison the registration makes.
std::uint64_t sumAbsDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

} // namespace zentu::analysis
