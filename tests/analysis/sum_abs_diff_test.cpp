/*
 * Compares the two optimised byte sums, one against a single buffer and one against the mean of
 * two, with a plain loop over the same data.
 */
#include "analysis/sum_abs_diff.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace zentu::analysis {
namespace {

// Every length from 0 to 70 covers the 16-byte blocks and every tail after them.
TEST(SumAbsDiff, MatchesAPlainLoopForEveryLength) {
    std::vector<std::uint8_t> a(70), b(70), c(70);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(i * 37 % 256);
        b[i] = static_cast<std::uint8_t>(255 - i * 11 % 256);
        c[i] = static_cast<std::uint8_t>(i * 91 % 256);
    }
    for (std::size_t n = 0; n <= a.size(); ++n) {
        std::uint64_t plain = 0;
        std::uint64_t toMean = 0;
        for (std::size_t i = 0; i < n; ++i) {
            plain += static_cast<std::uint64_t>(std::abs(a[i] - b[i]));
            // The mean rounds halves up, and a kernel that truncates would differ. At i = 0 the
            // bytes are 0, 255 and 0: the mean is 256 / 2 = 128, so 128 is added.
            toMean += static_cast<std::uint64_t>(std::abs(a[i] - (b[i] + c[i] + 1) / 2));
        }
        EXPECT_EQ(sumAbsDiff(a.data(), b.data(), n), plain) << n;
        EXPECT_EQ(sumAbsDiffToMean(a.data(), b.data(), c.data(), n), toMean) << n;
    }
}

} // namespace
} // namespace zentu::analysis
