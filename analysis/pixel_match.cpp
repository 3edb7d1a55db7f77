#include "analysis/pixel_match.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentu::analysis {

int differingPixels(const std::uint8_t* rowA, const std::uint8_t* rowB, int width) {
    int differing = 0;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the absolute byte difference is the larger of the two saturating
    // subtractions; what remains after subtracting the tolerance is non-zero exactly where a
    // channel differs by more. The padding byte of each pixel is masked off before the test.
    const __m128i tolerance = _mm_set1_epi8(static_cast<char>(pixelTolerance));
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i a =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowA + std::ptrdiff_t{4} * x));
        const __m128i b =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(rowB + std::ptrdiff_t{4} * x));
        const __m128i difference = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        const __m128i excess = _mm_and_si128(_mm_subs_epu8(difference, tolerance), colourBytes);
        const int equalLanes = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(excess, zero)));
        differing += 4 - std::popcount(static_cast<unsigned>(equalLanes));
    }
#endif
    for (; x < width; ++x) {
        const std::uint8_t* a = rowA + std::ptrdiff_t{4} * x;
        const std::uint8_t* b = rowB + std::ptrdiff_t{4} * x;
        for (int channel = 0; channel < 3; ++channel) {
            const int difference =
                a[channel] > b[channel] ? a[channel] - b[channel] : b[channel] - a[channel];
            if (difference > pixelTolerance) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

} // namespace zentu::analysis
