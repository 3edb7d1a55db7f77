#pragma once

// What any sound scaler may write. An output pixel is a weighted mean of source pixels near the
// part of the source it stands for, so each of its channels lies between the smallest and the
// largest value there. "Near" reaches a margin beyond that part: filters centre two taps on it,
// and enlarging spreads the source's first to last pixel over the first to last output pixel.
// Header only, so the fuzz targets, which build without the rest of the test support, share it.

#include <algorithm>
#include <cstdint>

namespace zentu::test {

// Source pixels [first, last] along one side that output pixel `outputIndex` may draw from.
struct SourceSpan {
    int first = 0;
    int last = 0;
};

inline SourceSpan sourceSpan(int outputIndex, int outputSize, int sourceSize) {
    constexpr std::int64_t margin = 2;
    const std::int64_t begin = std::int64_t{outputIndex} * sourceSize / outputSize;
    const std::int64_t end =
        (std::int64_t{outputIndex + 1} * sourceSize + outputSize - 1) / outputSize;
    return SourceSpan{static_cast<int>(std::max<std::int64_t>(0, begin - margin)),
                      static_cast<int>(std::min<std::int64_t>(sourceSize - 1, end - 1 + margin))};
}

// The values a channel may take: those seen in the span, and two more either way (libyuv's
// vector filters weigh neighbours in 1/128ths summing to 127/128, and round).
struct ChannelRange {
    int low = 255;
    int high = 0;

    void include(int value) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    bool admits(int value) const { return value >= low - 2 && value <= high + 2; }
};

} // namespace zentu::test
