/*
 * Reads test pages into memory and shrinks them. loadPng lets libspng decode the file to RGBA in a
 * buffer and copies that into an image with the colour order changed; a failed step comes back as
 * an error. downscale works on an image already loaded and averages square blocks of it.
 */
#include "bench/analysis/png_source.h"

#include <cstdio>
#include <spng.h>
#include <vector>

namespace zentu::bench {
namespace {

struct SpngDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

Result<std::shared_ptr<Image>> loadPng(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return Error::own("cannot open " + path);
    }
    // Declared after the file, so it is freed first: the context reads from that file and does not
    // own it.
    std::unique_ptr<spng_ctx, SpngDeleter> context(spng_ctx_new(0));
    if (!context) {
        return Error::own("out of memory");
    }
    spng_ihdr header{};
    std::size_t size = 0;
    int rc = spng_set_png_file(context.get(), file.get());
    // Each step runs only while rc is 0, so the first failure is the one reported. If the size is
    // never set, the buffer stays empty and decoding is skipped.
    if (rc == 0) {
        rc = spng_get_ihdr(context.get(), &header);
    }
    if (rc == 0) {
        rc = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
    }
    std::vector<std::uint8_t> rgba(size);
    if (rc == 0) {
        rc = spng_decode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0);
    }
    if (rc != 0) {
        return Error::own(path + ": " + spng_strerror(rc));
    }
    auto image = Image::allocate(static_cast<int>(header.width), static_cast<int>(header.height));
    if (!image) {
        return Error::own(path + ": image too large");
    }
    for (int y = 0; y < image->height(); ++y) {
        const std::uint8_t* source = rgba.data() + static_cast<std::size_t>(y) * header.width * 4;
        std::uint8_t* target = image->mutableRow(y);
        for (int x = 0; x < image->width(); ++x) {
            // Red and blue change places, and the fourth byte is set to 0, so the alpha of the
            // file is dropped.
            target[4 * x + 0] = source[4 * x + 2];
            target[4 * x + 1] = source[4 * x + 1];
            target[4 * x + 2] = source[4 * x + 0];
            target[4 * x + 3] = 0;
        }
    }
    return image;
}

std::shared_ptr<Image> downscale(const Image& image, int factor) {
    // Rows and columns that do not fill a whole block are left out: width 5 with factor 2 gives 2.
    auto scaled = Image::allocate(image.width() / factor, image.height() / factor);
    const int area = factor * factor;
    for (int y = 0; y < scaled->height(); ++y) {
        std::uint8_t* target = scaled->mutableRow(y);
        for (int x = 0; x < scaled->width(); ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy) {
                    const std::uint8_t* source =
                        image.pixels() +
                        static_cast<std::size_t>(y * factor + dy) * image.strideBytes();
                    for (int dx = 0; dx < factor; ++dx) {
                        sum += source[4 * (x * factor + dx) + channel];
                    }
                }
                // Adding half the area rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 =
                // 3, not 2.
                target[4 * x + channel] = static_cast<std::uint8_t>((sum + area / 2) / area);
            }
            target[4 * x + 3] = 0;
        }
    }
    return scaled;
}

} // namespace zentu::bench
