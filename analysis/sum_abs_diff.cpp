#include "analysis/sum_abs_diff.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zentu::analysis {

#if defined(__SSE2__)
namespace {

// The sum of the two 64-bit lanes PSADBW accumulates into.
std::uint64_t laneSum(__m128i acc) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(acc)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
}

} // namespace
#endif

std::uint64_t sumAbsDiff(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::uint64_t total = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // PSADBW sums 16 byte differences per instruction into two 64-bit lanes; every x86-64 has it,
    // and it keeps the search fast whatever optimisation level the build uses.
    __m128i acc = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(va, vb));
    }
    total = laneSum(acc);
#endif
    for (; i < n; ++i) {
        total += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    }
    return total;
}

std::uint64_t sumAbsDiffToMean(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                               std::size_t n) {
    std::uint64_t total = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i vc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(va, _mm_avg_epu8(vb, vc)));
    }
    total = laneSum(acc);
#endif
    for (; i < n; ++i) {
        const int mean = (b[i] + c[i] + 1) / 2;
        total += static_cast<std::uint64_t>(a[i] > mean ? a[i] - mean : mean - a[i]);
    }
    return total;
}

} // namespace zentu::analysis
