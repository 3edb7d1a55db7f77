/*
 * Turns encoded PNG and JPEG bytes back into packed RGB, so that a test can compare them with the
 * pixels it started from. The PNG readers each set up a libspng context over the caller's bytes,
 * and the JPEG reader uses a TurboJPEG handle; both are released on every return path by smart
 * pointers. Views are reduced to the same packed RGB layout, which makes a plain vector comparison
 * enough. Going the other way, a PNG on disk is decoded and spread out into four-byte pixels to
 * serve as encoder input.
 */
#include "tests/encode/decoded_images.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <spng.h>
#include <turbojpeg.h>

namespace zentu::test {

namespace {

struct SpngDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngDeleter>;

struct TurboJpegDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// Success means the header has been parsed, so callers may read `header` only when the result is
// not null. libspng reads from the vector's memory without copying it, so `file` must outlive the
// returned context.
SpngContext openPng(const std::vector<std::uint8_t>& file, spng_ihdr& header) {
    SpngContext context(spng_ctx_new(0));
    if (!context || spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0) {
        return nullptr;
    }
    return context;
}

} // namespace

std::optional<PngHeader> readPngHeader(const std::vector<std::uint8_t>& file) {
    spng_ihdr header{};
    if (!openPng(file, header)) {
        return std::nullopt;
    }
    return PngHeader{static_cast<int>(header.width), static_cast<int>(header.height),
                     header.bit_depth, header.color_type};
}

std::optional<RgbImage> decodePng(const std::vector<std::uint8_t>& file) {
    spng_ihdr header{};
    SpngContext context = openPng(file, header);
    std::size_t bytes = 0;
    // libspng works out the buffer size from the header, here width * height * 3: a 2x2 image
    // needs 12 bytes.
    if (!context || spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &bytes) != 0) {
        return std::nullopt;
    }
    RgbImage image{static_cast<int>(header.width), static_cast<int>(header.height),
                   std::vector<std::uint8_t>(bytes)};
    if (spng_decode_image(context.get(), image.rgb.data(), bytes, SPNG_FMT_RGB8, 0) != 0) {
        return std::nullopt;
    }
    return image;
}

std::vector<std::pair<std::string, std::string>> pngTexts(const std::vector<std::uint8_t>& file) {
    SpngContext context(spng_ctx_new(0));
    std::size_t size = 0;
    spng_set_png_buffer(context.get(), file.data(), file.size());
    if (spng_decoded_image_size(context.get(), SPNG_FMT_RGB8, &size) != 0) {
        return {};
    }
    // The pixels are thrown away; decoding them moves libspng past the image data, so that text
    // chunks stored behind it are found too.
    std::vector<std::uint8_t> pixels(size);
    std::uint32_t count = 0;
    // With a null array libspng only reports the number of chunks. It returns an error when there
    // are none, so a file without text also ends here with an empty list.
    if (spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGB8, 0) != 0 ||
        spng_get_text(context.get(), nullptr, &count) != 0) {
        return {};
    }
    std::vector<spng_text> chunks(count);
    spng_get_text(context.get(), chunks.data(), &count);
    std::vector<std::pair<std::string, std::string>> found;
    for (const spng_text& chunk : chunks) {
        // The chunk's pointers belong to the context, so both strings are copied before it is
        // freed on return.
        found.emplace_back(chunk.keyword, std::string(chunk.text, chunk.length));
    }
    return found;
}

std::optional<RgbImage> decodeJpeg(const std::vector<std::uint8_t>& file) {
    std::unique_ptr<void, TurboJpegDeleter> decompressor(tjInitDecompress());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    if (!decompressor || tjDecompressHeader3(decompressor.get(), file.data(), file.size(), &width,
                                             &height, &subsampling, &colourspace) != 0) {
        return std::nullopt;
    }
    // Widening the width first keeps the product from overflowing int on large images.
    RgbImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    // The 0 after the width is the pitch, which tells TurboJPEG that rows are packed at width * 3
    // bytes.
    if (tjDecompress2(decompressor.get(), file.data(), file.size(), image.rgb.data(), width, 0,
                      height, TJPF_RGB, 0) != 0) {
        return std::nullopt;
    }
    return image;
}

RgbImage toRgb(const ImageView& view) {
    RgbImage image{view.width, view.height, {}};
    image.rgb.reserve(std::size_t(view.width) * view.height * 3);
    for (int y = 0; y < view.height; ++y) {
        // Asking the view for each row steps over any padding, and over the rest of a wider image
        // when the view is a crop.
        const std::uint8_t* pixel = view.row(y);
        for (int x = 0; x < view.width; ++x, pixel += 4) {
            image.rgb.insert(image.rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    return image;
}

std::shared_ptr<Image> loadPngAsBgrx(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    // A file that cannot be opened yields no bytes, which decodePng then rejects, so it needs no
    // check of its own.
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(stream), {}};
    const std::optional<RgbImage> decoded = decodePng(file);
    if (!decoded) {
        return nullptr;
    }
    auto image = Image::allocate(decoded->width, decoded->height);
    if (!image) {
        return nullptr;
    }
    const std::uint8_t* source = decoded->rgb.data();
    for (int y = 0; y < image->height(); ++y) {
        std::uint8_t* target = image->mutableRow(y);
        for (int x = 0; x < image->width(); ++x, source += 3, target += 4) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            // The value varies from pixel to pixel and wraps at 256: x = 40, y = 3 gives 283,
            // stored as 27. An encoder that let this byte through would show up as wrong pixels.
            target[3] = static_cast<std::uint8_t>(x * 7 + y);
        }
    }
    return image;
}

} // namespace zentu::test
