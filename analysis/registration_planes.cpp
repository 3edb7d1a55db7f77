#include "analysis/registration_planes.h"

#include <algorithm>
#include <libyuv/convert_from_argb.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentu::analysis {
namespace {

static_assert(RegistrationPlanes::profileBlockWidth == 8, "the block sums below add 8 bytes");

// The rounded mean of each block of 8 grey bytes.
void meansOfBlocks(const std::uint8_t* grey, std::uint8_t* means, int blocks) {
    int block = 0;
#if defined(__SSE2__)
    // PSADBW against zero adds each half of 16 bytes: two block sums per instruction.
    const __m128i zero = _mm_setzero_si128();
    for (; block + 2 <= blocks; block += 2) {
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(grey + std::ptrdiff_t{8} * block));
        const __m128i sums = _mm_sad_epu8(bytes, zero);
        means[block] = static_cast<std::uint8_t>((_mm_cvtsi128_si32(sums) + 4) / 8);
        means[block + 1] =
            static_cast<std::uint8_t>((_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)) + 4) / 8);
    }
#endif
    for (; block < blocks; ++block) {
        int sum = 0;
        for (int i = 0; i < 8; ++i) {
            sum += grey[8 * block + i];
        }
        means[block] = static_cast<std::uint8_t>((sum + 4) / 8);
    }
}

} // namespace

RegistrationPlanes makeRegistrationPlanes(const ImageView& image, int width) {
    RegistrationPlanes planes;
    planes.width = std::clamp(width, 0, image.width);
    planes.height = image.height;
    planes.profileColumns = planes.width / RegistrationPlanes::profileBlockWidth;
    planes.profileStride = (static_cast<std::size_t>(planes.profileColumns) + 15) / 16 * 16;
    const auto rows = static_cast<std::size_t>(planes.height);
    planes.grey.resize(static_cast<std::size_t>(planes.width) * rows);
    planes.profile.assign(planes.profileStride * rows, 0);
    if (planes.width == 0 || planes.height == 0) {
        return planes;
    }
    // libyuv's "ARGB" is B, G, R, A in memory: our BGRX. J400 is full-range BT.601 luma; the
    // padding byte is ignored.
    libyuv::ARGBToJ400(image.pixels, static_cast<int>(image.strideBytes), planes.grey.data(),
                       planes.width, planes.width, planes.height);
    for (int y = 0; y < planes.height; ++y) {
        meansOfBlocks(planes.greyRow(y),
                      planes.profile.data() + static_cast<std::size_t>(y) * planes.profileStride,
                      planes.profileColumns);
    }
    return planes;
}

} // namespace zentu::analysis
