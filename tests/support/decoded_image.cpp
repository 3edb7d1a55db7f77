/*
 * Decodes PNG and JPEG bytes into one common RGBA layout, so pixels can be compared whatever
 * format they came from. Each decoder creates a library context, reads the header, sizes the
 * buffer from it and only then decodes; a failure at any step leaves through setError with no
 * image. The contexts sit in unique_ptrs, so every early return releases them. pixelDifferences
 * compares through DecodedImage::at and therefore ignores alpha, which has to be checked with
 * alphaAt.
 */
#include "tests/support/decoded_image.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <spng.h>
#include <sstream>
#include <turbojpeg.h>

namespace zentu::test {

namespace {

struct SpngFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
// A TurboJPEG handle is a plain void pointer, which the default deleter cannot delete, so the
// unique_ptr needs this type.
struct TurboJpegFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// A null error means the caller does not want the reason.
void setError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

} // namespace

void PrintTo(const Rgb& colour, std::ostream* out) {
    // Exactly enough room: the hash sign, six hex digits and the terminator.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
    *out << text;
}

bool near(Rgb a, Rgb b, int tolerance) {
    // The channels are promoted to int before subtracting, so 10 - 12 gives -2 and not a wrapped
    // 254.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

Rgb DecodedImage::at(int x, int y) const {
    // The offset of the pixel's red byte: with width 10, pixel (3, 2) is number 23 and starts at
    // byte 92. The operands are widened before multiplying so a large image does not overflow int.
    // The vector's at throws beyond the buffer, but an x equal to the width reads the next row's
    // first pixel, so x must stay below the width.
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(x)) *
                          4;
    return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
}

std::uint8_t DecodedImage::alphaAt(int x, int y) const {
    return rgba.at((static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)) *
                       4 +
                   3);
}

bool hasPngSignature(std::string_view bytes) {
    // substr shortens the view when there are fewer than 8 bytes, so short or empty input compares
    // unequal.
    return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

std::optional<DecodedImage> decodePng(std::string_view bytes, std::string* error) {
    std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(0));
    if (!context) {
        setError(error, "spng_ctx_new failed");
        return std::nullopt;
    }
    spng_ihdr header{};
    std::size_t size = 0;
    // status carries the first failure through the remaining steps, each of which runs only while
    // it is 0, so the message below names the step that failed first.
    int status = spng_set_png_buffer(context.get(), bytes.data(), bytes.size());
    if (status == 0) {
        status = spng_get_ihdr(context.get(), &header);
    }
    if (status == 0) {
        status = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
    }
    DecodedImage image;
    if (status == 0) {
        image.rgba.resize(size);
        status = spng_decode_image(context.get(), image.rgba.data(), size, SPNG_FMT_RGBA8, 0);
    }
    if (status != 0) {
        setError(error, spng_strerror(status));
        return std::nullopt;
    }
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    // These describe the file, not the buffer: a 16-bit image keeps depth 16 here although rgba
    // holds 8 bits a channel.
    image.pngColorType = header.color_type;
    image.pngBitDepth = header.bit_depth;
    return image;
}

std::optional<std::string> pngText(std::string_view bytes, std::string_view keyword) {
    std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(0));
    std::size_t size = 0;
    if (!context || spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size) != 0) {
        return std::nullopt;
    }
    // The pixels are thrown away; decoding them only takes the reader past the image data to any
    // later text chunks.
    std::vector<std::uint8_t> pixels(size);
    std::uint32_t count = 0;
    if (spng_decode_image(context.get(), pixels.data(), size, SPNG_FMT_RGBA8, 0) != 0 ||
        spng_get_text(context.get(), nullptr, &count) != 0) {
        return std::nullopt;
    }
    // The call with a null array fetched only the count; the second one fills the entries.
    std::vector<spng_text> texts(count);
    if (spng_get_text(context.get(), texts.data(), &count) != 0) {
        return std::nullopt;
    }
    for (const spng_text& text : texts) {
        // Compressed and international text chunks have other types and are skipped, even with the
        // same keyword.
        if (text.type == SPNG_TEXT && keyword == text.keyword) {
            // The text belongs to the context, so it is copied before the context is freed on
            // return.
            return std::string(text.text, text.length);
        }
    }
    return std::nullopt;
}

std::optional<DecodedImage> decodeJpeg(std::string_view bytes, std::string* error) {
    std::unique_ptr<void, TurboJpegFree> handle(tjInitDecompress());
    if (!handle) {
        setError(error, "tjInitDecompress failed");
        return std::nullopt;
    }
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), data, size, &width, &height, &subsampling, &colorspace) !=
        0) {
        setError(error, tjGetErrorStr2(handle.get()));
        return std::nullopt;
    }
    DecodedImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Pitch 0 means rows without padding, which the offset arithmetic in at depends on.
    if (tjDecompress2(handle.get(), data, size, image.rgba.data(), width, 0, height, TJPF_RGBA,
                      0) != 0) {
        setError(error, tjGetErrorStr2(handle.get()));
        return std::nullopt;
    }
    return image;
}

std::string pixelDifferences(const DecodedImage& actual, const DecodedImage& expected) {
    // Comes before the loop because both images are indexed with the actual image's bounds.
    if (actual.width != expected.width || actual.height != expected.height) {
        return "sizes differ";
    }
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            // The order matters: count goes up only for differing pixels, and the old value 0 lets
            // just the first one write its details.
            if (actual.at(x, y) != expected.at(x, y) && count++ == 0) {
                first << " first at " << x << "," << y << ": ";
                PrintTo(actual.at(x, y), &first);
                first << " instead of ";
                PrintTo(expected.at(x, y), &first);
            }
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first.str();
}

} // namespace zentu::test
