/*
 * Turns a folder of PNG files into frames the encoders can take. loadFrames collects and sorts the
 * paths, reads each file whole into memory and passes it to decodeToBgrx. That function decodes to
 * RGBA with libspng and reorders the bytes into a new image, returning null on failure so that the
 * caller leaves the file out.
 */
#include "bench/encode/frame_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <spng.h>

namespace zentu::bench {

namespace {

struct SpngDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

std::shared_ptr<Image> decodeToBgrx(const std::vector<char>& file) {
    std::unique_ptr<spng_ctx, SpngDeleter> context(spng_ctx_new(0));
    spng_ihdr header{};
    std::size_t rgbaBytes = 0;
    if (!context || spng_set_png_buffer(context.get(), file.data(), file.size()) != 0 ||
        spng_get_ihdr(context.get(), &header) != 0 ||
        spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &rgbaBytes) != 0) {
        return nullptr;
    }
    std::vector<std::uint8_t> rgba(rgbaBytes);
    if (spng_decode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0) != 0) {
        return nullptr;
    }
    auto image = Image::allocate(static_cast<int>(header.width), static_cast<int>(header.height));
    if (!image) {
        return nullptr;
    }
    for (int y = 0; y < image->height(); ++y) {
        const std::uint8_t* source = rgba.data() + static_cast<std::size_t>(y) * header.width * 4;
        std::uint8_t* target = image->mutableRow(y);
        for (int x = 0; x < image->width(); ++x, source += 4, target += 4) {
            // Swaps red and blue and replaces alpha with 255: RGBA 10, 20, 30, 128 becomes 30, 20,
            // 10, 255.
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = 0xFF;
        }
    }
    return image;
}

} // namespace

std::vector<Frame> loadFrames(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives no entries instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".png") {
            paths.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting keeps the frames in the same order from run to run.
    std::sort(paths.begin(), paths.end());
    std::vector<Frame> frames;
    for (const auto& path : paths) {
        std::ifstream stream(path, std::ios::binary);
        const std::vector<char> file{std::istreambuf_iterator<char>(stream), {}};
        if (auto image = decodeToBgrx(file)) {
            frames.push_back(Frame{path.stem().string(), std::move(image)});
        }
    }
    return frames;
}

} // namespace zentu::bench
