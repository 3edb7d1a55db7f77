#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu::analysis {

// Sum of |a[i] - b[i]| over n bytes: the inner loop of every comparison the registration makes.
std::uint64_t sumAbsDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// Sum of |a[i] - (b[i] + c[i] + 1) / 2| over n bytes: a row against the row halfway between two.
std::uint64_t sumAbsDiffToMean(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                               std::size_t n);

} // namespace zentu::analysis
