#include "capture/encode/png_rows.h"

#include "capture/image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <libyuv/convert_from_argb.h>
#include <utility>

// Every PNG filter works byte by byte against the byte of the same channel one pixel to the left
// and in the row above. Filtering the BGRX bytes with a 4-byte pixel and then dropping X and
// reordering to R, G, B gives exactly the bytes filtering the RGB row would give: so the source
// rows serve as the row above with no copy, and the reorder runs once per row in libyuv's SIMD
// code.

namespace zentu::png {

namespace {

constexpr std::size_t rgbBytesPerPixel = 3;

// Sixteen bytes that the compiler subtracts lane by lane in one SIMD instruction; at -O2 GCC does
// not vectorise the plain loop.
typedef std::uint8_t ByteLanes __attribute__((vector_size(16)));

// out[i] = a[i] - b[i], modulo 256.
void subtractBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count,
                   std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + sizeof(ByteLanes) <= count; i += sizeof(ByteLanes)) {
        ByteLanes left;
        ByteLanes right;
        std::memcpy(&left, a + i, sizeof left);
        std::memcpy(&right, b + i, sizeof right);
        const ByteLanes difference = left - right;
        std::memcpy(out + i, &difference, sizeof difference);
    }
    for (; i < count; ++i) {
        out[i] = static_cast<std::uint8_t>(a[i] - b[i]);
    }
}

std::uint8_t paethPredictor(int left, int above, int aboveLeft) {
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return static_cast<std::uint8_t>(left);
    }
    return static_cast<std::uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

// The filtered BGRX bytes of a row, in filtered (4 * width bytes); returns the row to reorder,
// which for None is the source row itself.
const std::uint8_t* filterBgrx(RowFilter filter, const std::uint8_t* bgrx,
                               const std::uint8_t* previousBgrx, std::size_t rowBytes,
                               std::uint8_t* filtered) {
    constexpr std::size_t left = bytesPerPixel;
    switch (filter) {
    case RowFilter::none:
        return bgrx;
    case RowFilter::sub:
        std::memcpy(filtered, bgrx, std::min(rowBytes, left));
        if (rowBytes > left) {
            subtractBytes(bgrx + left, bgrx, rowBytes - left, filtered + left);
        }
        return filtered;
    case RowFilter::up:
        // The row above the first is all zeros: Up is then None.
        if (!previousBgrx) {
            return bgrx;
        }
        subtractBytes(bgrx, previousBgrx, rowBytes, filtered);
        return filtered;
    case RowFilter::average:
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int toLeft = i >= left ? bgrx[i - left] : 0;
            const int above = previousBgrx ? previousBgrx[i] : 0;
            filtered[i] = static_cast<std::uint8_t>(bgrx[i] - ((toLeft + above) >> 1));
        }
        return filtered;
    case RowFilter::paeth:
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int toLeft = i >= left ? bgrx[i - left] : 0;
            const int above = previousBgrx ? previousBgrx[i] : 0;
            const int aboveLeft = previousBgrx && i >= left ? previousBgrx[i - left] : 0;
            filtered[i] =
                static_cast<std::uint8_t>(bgrx[i] - paethPredictor(toLeft, above, aboveLeft));
        }
        return filtered;
    }
    return bgrx;
}

// Writes the type byte and the filtered R, G, B bytes of one row.
void writeFilteredRow(RowFilter filter, const std::uint8_t* bgrx, const std::uint8_t* previousBgrx,
                      int width, std::uint8_t* out, std::uint8_t* filteredBgrx) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    out[0] = static_cast<std::uint8_t>(filter);
    const std::uint8_t* source = filterBgrx(filter, bgrx, previousBgrx, rowBytes, filteredBgrx);
    // libyuv's "ARGB" is B, G, R, A in memory and its "RAW" is R, G, B in memory.
    libyuv::ARGBToRAW(source, 0, out + 1, 0, width, 1);
}

// At most 128 per byte: 32 bits hold the sum for any row up to the largest image width.
std::uint32_t sumOfAbsoluteValues(const std::uint8_t* filtered, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The magnitude of the byte read as a signed value.
        const std::uint32_t value = filtered[i];
        sum += value < 128 ? value : 256 - value;
    }
    return sum;
}

} // namespace

std::size_t filterScratchBytes(int width) {
    const std::size_t pixels = static_cast<std::size_t>(width);
    return pixels * bytesPerPixel + 2 * (1 + pixels * rgbBytesPerPixel);
}

void filterRow(FilterChoice choice, const std::uint8_t* bgrx, const std::uint8_t* previousBgrx,
               int width, std::uint8_t* out, std::uint8_t* scratch) {
    std::uint8_t* filteredBgrx = scratch;
    switch (choice) {
    case FilterChoice::alwaysNone:
        return writeFilteredRow(RowFilter::none, bgrx, previousBgrx, width, out, filteredBgrx);
    case FilterChoice::alwaysSub:
        return writeFilteredRow(RowFilter::sub, bgrx, previousBgrx, width, out, filteredBgrx);
    case FilterChoice::alwaysUp:
        return writeFilteredRow(RowFilter::up, bgrx, previousBgrx, width, out, filteredBgrx);
    case FilterChoice::alwaysPaeth:
        return writeFilteredRow(RowFilter::paeth, bgrx, previousBgrx, width, out, filteredBgrx);
    case FilterChoice::smallestSumCheap:
    case FilterChoice::smallestSumAll:
        break;
    }
    // Keep the best candidate so far in one buffer and try the next in the other.
    constexpr RowFilter cheap[] = {RowFilter::none, RowFilter::sub, RowFilter::up};
    constexpr RowFilter all[] = {RowFilter::none, RowFilter::sub, RowFilter::up, RowFilter::average,
                                 RowFilter::paeth};
    const bool everyFilter = choice == FilterChoice::smallestSumAll;
    const RowFilter* candidates = everyFilter ? all : cheap;
    const int candidateCount = everyFilter ? 5 : 3;
    const std::size_t outBytes = 1 + static_cast<std::size_t>(width) * rgbBytesPerPixel;
    std::uint8_t* best = filteredBgrx + static_cast<std::size_t>(width) * bytesPerPixel;
    std::uint8_t* trial = best + outBytes;
    std::uint32_t bestSum = UINT32_MAX;
    for (int i = 0; i < candidateCount; ++i) {
        writeFilteredRow(candidates[i], bgrx, previousBgrx, width, trial, filteredBgrx);
        const std::uint32_t sum = sumOfAbsoluteValues(trial + 1, outBytes - 1);
        if (sum < bestSum) {
            bestSum = sum;
            std::swap(best, trial);
        }
    }
    std::memcpy(out, best, outBytes);
}

} // namespace zentu::png
