// Decodes two PNG files and says whether they hold the same pixels (as 8-bit RGB): the
// benchmark checks that every capture it times shows the screen exactly as the reference does.
//   same_pixels A.png B.png    prints "same" (exit 0) or what differs (exit 1)

#include <cstdio>
#include <memory>
#include <spng.h>
#include <vector>

namespace {

struct Decoded {
    spng_ihdr header{};
    std::vector<unsigned char> rgb;
};

bool decode(const char* path, Decoded& out) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) {
        return false;
    }
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
    std::size_t bytes = 0;
    if (spng_set_png_file(ctx.get(), file.get()) || spng_get_ihdr(ctx.get(), &out.header) ||
        spng_decoded_image_size(ctx.get(), SPNG_FMT_RGB8, &bytes)) {
        return false;
    }
    out.rgb.resize(bytes);
    return spng_decode_image(ctx.get(), out.rgb.data(), bytes, SPNG_FMT_RGB8, 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: same_pixels A.png B.png\n");
        return 2;
    }
    Decoded a;
    Decoded b;
    if (!decode(argv[1], a) || !decode(argv[2], b)) {
        std::printf("undecodable\n");
        return 1;
    }
    if (a.header.width != b.header.width || a.header.height != b.header.height) {
        std::printf("sizes differ: %ux%u and %ux%u\n", a.header.width, a.header.height,
                    b.header.width, b.header.height);
        return 1;
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) {
        differing +=
            a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    }
    if (differing > 0) {
        std::printf("%zu pixels differ\n", differing);
        return 1;
    }
    std::printf("same\n");
    return 0;
}
