// Arbitrary frame pairs of arbitrary sizes through the header and scrollbar detectors and the
// band consensus offset: no crash, results in their ranges.

#include "analysis/band_consensus.h"
#include "analysis/frozen_regions.h"
#include "capture/diagnostics.h"
#include "capture/image.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// An image whose size comes from two bytes and whose pixels repeat the input.
zentu::ImageRef imageFrom(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
    const int width = 1 + data[pos % size] % 160;
    const int height = 1 + data[(pos + 1) % size] % 160;
    pos += 2;
    auto image = zentu::Image::allocate(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = image->mutableRow(y);
        for (int x = 0; x < width * 4; ++x) {
            // Runs of equal bytes make flat areas, as screens have.
            row[x] = data[(pos + static_cast<std::size_t>(y * 7 + x / 16)) % size];
        }
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) {
        return 0;
    }
    std::size_t pos = 2;
    const zentu::ImageRef a = imageFrom(data, size, pos);
    const zentu::ImageRef b = imageFrom(data, size, pos);
    zentu::RecordingDiagnostics log;
    const std::int16_t header =
        zentu::analysis::detectFrozenHeaderHeight(a->view(), b->view(), log);
    const std::int16_t scrollbar = zentu::analysis::detectScrollbarWidth(a->view(), b->view(), log);
    check(header >= 0 && header <= 400);
    check(scrollbar >= 0 && scrollbar <= 40);
    const std::int64_t headerArg = data[0] % 2 ? header : static_cast<std::int8_t>(data[0]);
    const std::int64_t scrollbarArg = data[1] % 2 ? scrollbar : static_cast<std::int8_t>(data[1]);
    if (headerArg >= 0 && scrollbarArg >= 0) {
        const std::int16_t offset = zentu::analysis::detectOffsetViaVision(
            a->view(), b->view(), headerArg, scrollbarArg, log);
        check(offset >= -1);
    }
    return 0;
}
