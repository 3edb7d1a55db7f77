#pragma once

#include <cstddef>
#include <cstdint>

namespace zentu::png {

// The five row filters a PNG file may apply before compression; the value is the type byte that
// starts each filtered row.
enum class RowFilter : std::uint8_t { none = 0, sub = 1, up = 2, average = 3, paeth = 4 };

// Converts width BGRX pixels to width R, G, B byte triples, the order PNG stores them in.
void bgrxToRgb(const std::uint8_t* bgrx, int width, std::uint8_t* rgb);

// Writes the filter's type byte and then rowBytes filtered bytes of rgb. previousRgb is the row
// above, or null for the first row (which PNG filters against a row of zeros).
void filterRow(RowFilter filter, const std::uint8_t* rgb, const std::uint8_t* previousRgb,
               std::size_t rowBytes, std::uint8_t* out);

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

// Filters one RGB row with the filter the choice picks, writing 1 + rowBytes bytes to out.
// scratch must hold 2 * (1 + rowBytes) bytes; it is used only by the smallest-sum choices.
void filterRowByChoice(FilterChoice choice, const std::uint8_t* rgb,
                       const std::uint8_t* previousRgb, std::size_t rowBytes, std::uint8_t* out,
                       std::uint8_t* scratch);

} // namespace zentu::png
