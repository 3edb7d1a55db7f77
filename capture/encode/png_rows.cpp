#include "capture/encode/png_rows.h"

#include <algorithm>
#include <cstdlib>
#include <libyuv/convert_from_argb.h>
#include <utility>

namespace zentu::png {

namespace {

constexpr std::size_t bytesPerPixel = 3;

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

} // namespace

void bgrxToRgb(const std::uint8_t* bgrx, int width, std::uint8_t* rgb) {
    // libyuv's "ARGB" is B, G, R, A in memory and its "RAW" is R, G, B in memory.
    libyuv::ARGBToRAW(bgrx, 0, rgb, 0, width, 1);
}

void filterRow(RowFilter filter, const std::uint8_t* rgb, const std::uint8_t* previousRgb,
               std::size_t rowBytes, std::uint8_t* out) {
    *out++ = static_cast<std::uint8_t>(filter);
    const std::size_t leftCount = rowBytes < bytesPerPixel ? rowBytes : bytesPerPixel;
    switch (filter) {
    case RowFilter::none:
        for (std::size_t i = 0; i < rowBytes; ++i) {
            out[i] = rgb[i];
        }
        return;
    case RowFilter::sub:
        for (std::size_t i = 0; i < leftCount; ++i) {
            out[i] = rgb[i];
        }
        for (std::size_t i = bytesPerPixel; i < rowBytes; ++i) {
            out[i] = static_cast<std::uint8_t>(rgb[i] - rgb[i - bytesPerPixel]);
        }
        return;
    case RowFilter::up:
        if (!previousRgb) {
            filterRow(RowFilter::none, rgb, nullptr, rowBytes, out - 1);
            out[-1] = static_cast<std::uint8_t>(RowFilter::up);
            return;
        }
        for (std::size_t i = 0; i < rowBytes; ++i) {
            out[i] = static_cast<std::uint8_t>(rgb[i] - previousRgb[i]);
        }
        return;
    case RowFilter::average:
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= bytesPerPixel ? rgb[i - bytesPerPixel] : 0;
            const int above = previousRgb ? previousRgb[i] : 0;
            out[i] = static_cast<std::uint8_t>(rgb[i] - ((left + above) >> 1));
        }
        return;
    case RowFilter::paeth:
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= bytesPerPixel ? rgb[i - bytesPerPixel] : 0;
            const int above = previousRgb ? previousRgb[i] : 0;
            const int aboveLeft =
                previousRgb && i >= bytesPerPixel ? previousRgb[i - bytesPerPixel] : 0;
            out[i] = static_cast<std::uint8_t>(rgb[i] - paethPredictor(left, above, aboveLeft));
        }
        return;
    }
}

namespace {

// At most 128 per byte: 32 bits hold the sum for any row up to the largest image width.
std::uint32_t sumOfAbsoluteValues(const std::uint8_t* filtered, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int value = static_cast<std::int8_t>(filtered[i]);
        sum += static_cast<std::uint32_t>(value < 0 ? -value : value);
    }
    return sum;
}

} // namespace

void filterRowByChoice(FilterChoice choice, const std::uint8_t* rgb,
                       const std::uint8_t* previousRgb, std::size_t rowBytes, std::uint8_t* out,
                       std::uint8_t* scratch) {
    switch (choice) {
    case FilterChoice::alwaysNone:
        return filterRow(RowFilter::none, rgb, previousRgb, rowBytes, out);
    case FilterChoice::alwaysSub:
        return filterRow(RowFilter::sub, rgb, previousRgb, rowBytes, out);
    case FilterChoice::alwaysUp:
        return filterRow(RowFilter::up, rgb, previousRgb, rowBytes, out);
    case FilterChoice::alwaysPaeth:
        return filterRow(RowFilter::paeth, rgb, previousRgb, rowBytes, out);
    case FilterChoice::smallestSumCheap:
    case FilterChoice::smallestSumAll:
        break;
    }
    // Keep the best candidate so far in out and try the next in scratch, swapping when better.
    constexpr RowFilter cheap[] = {RowFilter::none, RowFilter::sub, RowFilter::up};
    constexpr RowFilter all[] = {RowFilter::none, RowFilter::sub, RowFilter::up, RowFilter::average,
                                 RowFilter::paeth};
    const bool everyFilter = choice == FilterChoice::smallestSumAll;
    const RowFilter* candidates = everyFilter ? all : cheap;
    const int candidateCount = everyFilter ? 5 : 3;
    std::uint8_t* best = scratch;
    std::uint8_t* trial = scratch + 1 + rowBytes;
    std::uint32_t bestSum = UINT32_MAX;
    for (int i = 0; i < candidateCount; ++i) {
        filterRow(candidates[i], rgb, previousRgb, rowBytes, trial);
        const std::uint32_t sum = sumOfAbsoluteValues(trial + 1, rowBytes);
        if (sum < bestSum) {
            bestSum = sum;
            std::swap(best, trial);
        }
    }
    std::copy(best, best + 1 + rowBytes, out);
}

} // namespace zentu::png
