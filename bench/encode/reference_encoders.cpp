/*
 * Encodes an image to PNG in memory in three ways, for comparison with the program's own encoder.
 * The libpng path feeds BGRX rows to the library and collects its output through a callback. The
 * libspng path first packs the image into RGB and lets the library do the rest. The libdeflate
 * path filters all rows itself, compresses them in one call and wraps the result in a single IDAT
 * chunk. Each call builds and releases its own encoder state, so nothing is shared between calls,
 * and library failures come back as an Error.
 */
#include "bench/encode/reference_encoders.h"

#include "capture/encode/png_chunks.h"

#include <csetjmp>
#include <cstdlib>
#include <libdeflate.h>
#include <libyuv/convert_from_argb.h>
#include <memory>
#include <png.h>
#include <spng.h>

namespace zentu::bench {

namespace {

// libpng calls this many times per file, with pieces of any size. The io pointer is the vector
// given to png_set_write_fn.
void appendToVector(png_structp writer, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(writer));
    out->insert(out->end(), data, data + size);
}

// A vector has nothing to flush, but the function must be passed: given null, libpng falls back to
// its own flush, which treats the io pointer as a FILE.
void flushNothing(png_structp) {}

// libpng reports errors by longjmp: this function keeps only plain values in its frame.
bool writeWithLibpng(const ImageView& image, std::vector<std::uint8_t>* out) {
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    // Covers a failure of either allocation; the destroy call accepts a writer that is null.
    if (!info) {
        png_destroy_write_struct(&writer, nullptr);
        return false;
    }
    // A later libpng error returns here a second time with a nonzero value, so this must precede
    // the calls that can fail. The output vector belongs to the caller and survives the jump.
    if (setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        return false;
    }
    png_set_write_fn(writer, out, appendToVector, flushNothing);
    png_set_IHDR(writer, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    // Take the BGRX rows as they are: libpng swaps to RGB and drops the fourth byte itself.
    png_set_bgr(writer);
    png_set_filler(writer, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(writer, image.row(y));
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return true;
}

// Packs the pixels at 3 bytes each without row padding, so a row 1920 pixels wide takes 5760
// bytes. Each row is converted as an image of height 1, which is why the strides can be 0.
std::vector<std::uint8_t> toRgb(const ImageView& image) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::vector<std::uint8_t> rgb(rowBytes * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // libyuv's "ARGB" is B, G, R, A in memory and its "RAW" is R, G, B in memory.
        libyuv::ARGBToRAW(image.row(y), 0, rgb.data() + y * rowBytes, 0, image.width, 1);
    }
    return rgb;
}

struct SpngDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct LibdeflateDeleter {
    void operator()(libdeflate_compressor* compressor) const {
        libdeflate_free_compressor(compressor);
    }
};

} // namespace

Result<std::vector<std::uint8_t>> encodeWithLibpng(const ImageView& image) {
    std::vector<std::uint8_t> out;
    if (!writeWithLibpng(image, &out)) {
        return Error::own("libpng failed");
    }
    return out;
}

Result<std::vector<std::uint8_t>> encodeWithLibspng(const ImageView& image, int zlibLevel,
                                                    int filterBits) {
    // The conversion happens inside the encoder, so its cost is part of the time measured for
    // libspng.
    const std::vector<std::uint8_t> rgb = toRgb(image);
    std::unique_ptr<spng_ctx, SpngDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(image.width);
    header.height = static_cast<std::uint32_t>(image.height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    // The conditions run from left to right and stop at the first failure, so the options and the
    // header are in place before encoding starts. A negative level or filter set skips its option.
    if (!context || spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
        (zlibLevel >= 0 &&
         spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, zlibLevel) != 0) ||
        (filterBits >= 0 && spng_set_option(context.get(), SPNG_FILTER_CHOICE, filterBits) != 0) ||
        spng_set_ihdr(context.get(), &header) != 0 ||
        spng_encode_image(context.get(), rgb.data(), rgb.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0) {
        return Error::own("libspng failed");
    }
    std::size_t size = 0;
    int error = 0;
    // libspng hands over ownership of this buffer, which has to be released with free.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(spng_get_png_buffer(context.get(), &size, &error)), &std::free);
    if (!buffer || error != 0) {
        return Error::own("libspng failed");
    }
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + size);
}

Result<std::vector<std::uint8_t>> encodeWithLibdeflate(const ImageView& image, int level,
                                                       png::FilterChoice filterChoice) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    // PNG puts one filter type byte before each row: 1920 pixels make 5761 bytes.
    const std::size_t filteredRowBytes = rowBytes + 1;
    std::vector<std::uint8_t> filtered(filteredRowBytes * static_cast<std::size_t>(image.height));
    std::vector<std::uint8_t> scratch(png::filterScratchBytes(image.width));
    for (int y = 0; y < image.height; ++y) {
        // Filters predict from the original pixels, so the previous row is read from the image and
        // not from the filtered output. The first row has none and passes null.
        png::filterRow(filterChoice, image.row(y), y > 0 ? image.row(y - 1) : nullptr, image.width,
                       filtered.data() + y * filteredRowBytes, scratch.data());
    }
    std::unique_ptr<libdeflate_compressor, LibdeflateDeleter> compressor(
        libdeflate_alloc_compressor(level));
    if (!compressor) {
        return Error::own("libdeflate failed");
    }
    std::vector<std::uint8_t> file;
    png::appendSignatureAndHeader(file, image.width, image.height);
    const std::size_t imageData = png::beginChunk(file, "IDAT");
    const std::size_t start = file.size();
    // Grows the file to the largest size the compressor may need, so the output is written
    // straight into place without a second buffer.
    file.resize(start + libdeflate_zlib_compress_bound(compressor.get(), filtered.size()));
    const std::size_t written =
        libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                 file.data() + start, file.size() - start);
    if (written == 0) {
        return Error::own("libdeflate failed");
    }
    // Cuts off the unused room before the chunk is closed. endChunk receives only the vector and
    // the chunk's position, so the vector must end at the last compressed byte.
    file.resize(start + written);
    if (!png::endChunk(file, imageData)) {
        return Error::own("libdeflate failed");
    }
    png::appendEnd(file);
    return file;
}

} // namespace zentu::bench
