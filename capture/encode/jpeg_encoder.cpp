#include "capture/encode/jpeg_encoder.h"

#include "capture/runtime/runtime_library.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <turbojpeg.h>

namespace zentu {

namespace jpeg {

namespace {

struct CompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Compressor = std::unique_ptr<void, CompressorDeleter>;

struct EncodedBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using EncodedBuffer = std::unique_ptr<unsigned char, EncodedBufferDeleter>;

bool isEncodable(const ImageView& image) {
    // TurboJPEG takes the stride as an int.
    return image.isWellFormed() &&
           image.strideBytes <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

} // namespace

int encoderQuality(double quality) {
    // NaN must go before the clamp, which would let it through, and converting NaN to int is
    // undefined.
    if (std::isnan(quality)) {
        quality = defaultJpegQuality;
    }
    const double scaled = std::round(std::clamp(quality, 0.0, 1.0) * 100.0);
    // A quality of 0.004 scales to 0.4 and rounds to 0, below the encoder's lowest setting, so it
    // becomes 1.
    return std::clamp(static_cast<int>(scaled), 1, 100);
}

} // namespace jpeg

Result<std::vector<std::uint8_t>> encodeJPEG(const ImageView& image, double quality) {
    if (!jpeg::isEncodable(image)) {
        return image.malformedError();
    }
    try {
        // The Debian package opens TurboJPEG on the first JPEG; other builds have it linked in.
        if (Status ready =
                runtime::requireLibrary(runtime::RuntimeLibrary::turbojpeg, "JPEG encoding");
            !ready) {
            return ready.error();
        }
        const jpeg::Compressor compressor(tjInitCompress());
        if (!compressor) {
            return Error::own(std::string("TurboJPEG cannot start: ") + tjGetErrorStr2(nullptr));
        }
        // With no buffer given, TurboJPEG allocates one of tjBufSize() bytes, the worst case for
        // the image, so noisy frames cannot overflow it.
        unsigned char* encoded = nullptr;
        unsigned long encodedBytes = 0;
        const int status =
            tjCompress2(compressor.get(), image.pixels, image.width,
                        static_cast<int>(image.strideBytes), image.height, TJPF_BGRX, &encoded,
                        &encodedBytes, TJSAMP_420, jpeg::encoderQuality(quality), 0);
        const jpeg::EncodedBuffer owned(encoded);
        if (status != 0 || !owned || encodedBytes == 0) {
            return Error::own(std::string("TurboJPEG failed: ") + tjGetErrorStr2(compressor.get()));
        }
        return std::vector<std::uint8_t>(owned.get(), owned.get() + encodedBytes);
    } catch (const std::bad_alloc&) {
        return Error::own("out of memory");
    }
}

} // namespace zentu
