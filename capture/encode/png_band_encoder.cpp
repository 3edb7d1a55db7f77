#include "capture/encode/png_band_encoder.h"

#include "capture/encode/png_chunks.h"
#include "capture/encode/uninitialized_bytes.h"

#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <new>

namespace zentu::png {

namespace {

constexpr std::size_t rgbBytesPerPixel = 3;

// A first strip that compresses to at most this share of its size (text, code, flat areas) tells
// of an image ISA-L compresses at several GB/s: threads then cost more (starting them, their
// fresh memory) than they save, at 1080p as on two cores. Richer content, a colourful page or a
// photo, compresses to 9 % and more, three times slower, and there they pay (bench_encode
// --strips, docs/performance.md).
constexpr std::size_t cheapPercent = 6;

// Well formed, and at most maxHeight rows: a stitched scrolling capture may be taller than the
// images the program otherwise makes, under a limit of its own.
bool isEncodableSize(int width, int height, std::int64_t maxHeight) {
    if (height > maxImageSide && height <= maxHeight) {
        return isAllowedImageSize(width, maxImageSide);
    }
    return isAllowedImageSize(width, height);
}

// The filters that read the row above.
bool looksAbove(FilterChoice choice) {
    return choice != FilterChoice::alwaysNone && choice != FilterChoice::alwaysSub;
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::size_t rowsPerStrip(std::size_t filteredRowBytes, int height, const EncodeSettings& settings) {
    return std::clamp<std::size_t>(settings.stripBytes / filteredRowBytes, 1,
                                   static_cast<std::size_t>(height));
}

std::size_t stripCount(std::size_t rowsPerStrip, int height) {
    return (static_cast<std::size_t>(height) + rowsPerStrip - 1) / rowsPerStrip;
}

} // namespace

BandEncoder::BandEncoder(int width, int height, const EncodeSettings& settings)
    : width_(width), height_(height), filterChoice_(settings.filterChoice),
      filteredRowBytes_(1 + static_cast<std::size_t>(width) * rgbBytesPerPixel),
      rowsPerStrip_(rowsPerStrip(filteredRowBytes_, height, settings)),
      strips_(settings.deflateLevel, rowsPerStrip_ * filteredRowBytes_,
              stripCount(rowsPerStrip_, height)),
      threads_(compressionThreads(settings.threads, stripCount(rowsPerStrip_, height))),
      scratch_(uninitializedBytes(filterScratchBytes(width))) {
    if (looksAbove(filterChoice_)) {
        previousRow_.resize(static_cast<std::size_t>(width) * bytesPerPixel);
    }
    // Threads asked for run from the start; picked by the cores, they wait for the first strip.
    if (settings.threads > 0) {
        strips_.startWorkers(threads_);
    }
}

BandEncoder::~BandEncoder() = default;

Result<std::unique_ptr<BandEncoder>> BandEncoder::create(int width, int height,
                                                         const EncodeSettings& settings) {
    if (!isEncodableSize(width, height, settings.maxHeight)) {
        return ImageView{nullptr, width, height, 0}.malformedError();
    }
    try {
        return std::unique_ptr<BandEncoder>(new BandEncoder(width, height, settings));
    } catch (const std::bad_alloc&) {
        return Error::own("out of memory");
    }
}

Status BandEncoder::addRows(const ImageView& rows) {
    if (rows.width != width_ || rows.height < 0 || rows.height > height_ - rowsDone_ ||
        (rows.height > 0 && !rows.pixels) ||
        rows.strideBytes < static_cast<std::size_t>(width_) * bytesPerPixel) {
        return rows.malformedError();
    }
    for (int y = 0; y < rows.height; ++y) {
        const std::uint8_t* above = nullptr;
        if (rowsDone_ > 0 && looksAbove(filterChoice_)) {
            above = y > 0 ? rows.row(y - 1) : previousRow_.data();
        }
        filterRowIntoStrip(rows.row(y), above);
    }
    if (rows.height > 0 && looksAbove(filterChoice_)) {
        std::memcpy(previousRow_.data(), rows.row(rows.height - 1), previousRow_.size());
    }
    return Done{};
}

void BandEncoder::filterRowIntoStrip(const std::uint8_t* bgrx, const std::uint8_t* previousBgrx) {
    if (!strip_) {
        strip_ = strips_.buffer();
    }
    filterRow(filterChoice_, bgrx, previousBgrx, width_, strip_ + rowsInStrip_ * filteredRowBytes_,
              scratch_.get());
    ++rowsInStrip_;
    ++rowsDone_;
    if (rowsInStrip_ == rowsPerStrip_ || rowsDone_ == height_) {
        endStrip();
    }
}

void BandEncoder::endStrip() {
    const std::size_t bytes = rowsInStrip_ * filteredRowBytes_;
    // The checksum runs here, over bytes still in the cache, in order: strips compressed apart
    // share one Adler-32 of the whole stream.
    adler_ = libdeflate_adler32(adler_, strip_, bytes);
    strips_.submit(strip_, bytes);
    strip_ = nullptr;
    rowsInStrip_ = 0;
    if (++stripsDone_ == 1 && threads_ > 0 && strips_.workers() == 0 &&
        strips_.compressedBytes(0) * 100 > bytes * cheapPercent) {
        strips_.startWorkers(threads_);
    }
}

Result<std::vector<std::uint8_t>> BandEncoder::finish() {
    if (rowsDone_ != height_) {
        return Error::own("the image ended after " + std::to_string(rowsDone_) + " of " +
                          std::to_string(height_) + " rows");
    }
    try {
        std::vector<std::vector<std::uint8_t>> compressed;
        if (!strips_.finish(compressed)) {
            return Error::own("the deflate compressor failed");
        }
        std::size_t total = 0;
        for (const auto& strip : compressed) {
            total += strip.size();
        }
        std::vector<std::uint8_t> file;
        file.reserve(total + 128);
        appendSignatureAndHeader(file, width_, height_);
        const std::size_t imageData = beginChunk(file, "IDAT");
        file.insert(file.end(), std::begin(zlibHeader), std::end(zlibHeader));
        for (const auto& strip : compressed) {
            file.insert(file.end(), strip.begin(), strip.end());
        }
        appendBigEndian(file, adler_);
        if (!endChunk(file, imageData)) {
            return Error::own("the compressed image is too large for a PNG chunk");
        }
        appendEnd(file);
        return file;
    } catch (const std::bad_alloc&) {
        return Error::own("out of memory");
    }
}

} // namespace zentu::png
