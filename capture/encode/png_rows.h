#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu::png {

// The five row filters a PNG file may apply before compression; the value is the type byte that
// starts each filtered row.
enum class RowFilter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// How each row's filter is picked.
enum class FilterChoice {
    alwaysNone,
    alwaysSub,
    alwaysUp,
    alwaysPaeth,
    // Per row, the one of None, Sub and Up whose output has the smallest sum of absolute values
    // (bytes read as signed): the usual heuristic for picking a filter, limited to the cheap ones.
    smallestSumCheap,
    // The same over all five filters.
    smallestSumAll,
};

// Bytes of scratch memory filterRow needs for a row of width pixels.
std::size_t filterScratchBytes(int width);

// Writes one PNG image row for width BGRX pixels: the type byte of the filter the choice picks,
// then 3 * width filtered R, G, B bytes. previousBgrx is the row above, or null for the first
// row.
void filterRow(FilterChoice choice, const std::uint8_t* bgrx, const std::uint8_t* previousBgrx,
               int width, std::uint8_t* out, std::uint8_t* scratch);

} // namespace zentu::png
