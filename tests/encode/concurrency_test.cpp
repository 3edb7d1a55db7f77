/*
 * Checks that the PNG and JPEG encoders give the same bytes on several threads as on one. A shared
 * helper first encodes each image alone for reference, then repeats the encoding on all threads at
 * once and counts the results that differ.
 */
#include "capture/encode/jpeg_encoder.h"
#include "capture/encode/png_encoder.h"
#include "tests/encode/test_images.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace zentu {
namespace {

using test::Pattern;
using test::TestImage;

// Several threads encode at once, each its own image, many times: any buffer or handle shared
// between calls would mix their bytes.
template <class Encode> void expectSameBytesWhenRunConcurrently(Encode encode) {
    constexpr int threadCount = 4;
    constexpr int callsPerThread = 8;
    std::vector<TestImage> images;
    std::vector<Result<std::vector<std::uint8_t>>> expected;
    for (int i = 0; i < threadCount; ++i) {
        // Widths of 640, 656, 672 and 688 and alternating patterns give each thread different
        // correct bytes, so a mix-up between threads shows.
        images.emplace_back(640 + 16 * i, 360, i % 2 == 0 ? Pattern::noise : Pattern::stripes);
        expected.push_back(encode(images.back().view()));
        ASSERT_TRUE(expected.back().ok());
    }
    // Each thread writes only its own element, so the counts need no lock.
    std::vector<int> mismatches(threadCount, 0);
    {
        // The jthreads join at the end of this scope, before the counts are read.
        std::vector<std::jthread> threads;
        for (int i = 0; i < threadCount; ++i) {
            // The index is copied because the loop goes on changing it while the threads run.
            threads.emplace_back([&, i] {
                for (int call = 0; call < callsPerThread; ++call) {
                    const auto bytes = encode(images[i].view());
                    // A failed encode counts as a mismatch and is tested first, so its missing
                    // value is never read.
                    if (!bytes || *bytes != *expected[i]) {
                        ++mismatches[i];
                    }
                }
            });
        }
    }
    for (int i = 0; i < threadCount; ++i) {
        EXPECT_EQ(mismatches[i], 0) << "thread " << i;
    }
}

TEST(EncoderConcurrency, PngCallsOnManyThreadsGiveTheBytesOfOneThread) {
    expectSameBytesWhenRunConcurrently([](const ImageView& view) { return encodePNG(view); });
}

TEST(EncoderConcurrency, JpegCallsOnManyThreadsGiveTheBytesOfOneThread) {
    expectSameBytesWhenRunConcurrently([](const ImageView& view) { return encodeJPEG(view); });
}

} // namespace
} // namespace zentu
