#include "analysis/sub_row_seam.h"

#include <algorithm>
#include <vector>

namespace zentu::analysis {
namespace {

// Rows either side of the centre the search looks at.
constexpr int searchRadius = 3;

// Whether the value lies between the two, widened by the tolerance.
bool between(int value, int a, int b) {
    return value >= std::min(a, b) - pixelTolerance && value <= std::max(a, b) + pixelTolerance;
}

// Sums over one row for the fit: bracketed pixels, and the least-squares terms of the phase.
struct RowSums {
    std::int64_t bracketed = 0;
    double towards = 0.0; // sum of (later - upper) * (lower - upper)
    double spread = 0.0;  // sum of (lower - upper)^2
};

void addRow(const std::uint8_t* later, const std::uint8_t* upper, const std::uint8_t* lower,
            int width, RowSums& sums) {
    for (int x = 0; x < width; ++x) {
        bool all = true;
        for (int channel = 0; channel < 3; ++channel) {
            const std::size_t at = static_cast<std::size_t>(x) * bytesPerPixel + channel;
            const int l = later[at], u = upper[at], d = lower[at];
            all = all && between(l, u, d);
            sums.towards += static_cast<double>((l - u) * (d - u));
            sums.spread += static_cast<double>((d - u) * (d - u));
        }
        sums.bracketed += all ? 1 : 0;
    }
}

} // namespace

SubRowFit fitBetweenShifts(const ImageView& earlier, const ImageView& later,
                           const ContentArea& area, int shift) {
    SubRowFit fit{shift, 0.0, -1.0};
    const int width = std::min({area.width, earlier.width, later.width});
    const int bottom = std::min({area.bottom, earlier.height, later.height});
    const int top = std::max(area.top, 0);
    // Later row y lies between earlier rows y + shift and y + shift + 1.
    if (shift < 0 || width <= 0 || bottom - top - shift - 1 < minOverlapRows) {
        return fit;
    }
    RowSums sums;
    std::int64_t compared = 0;
    for (int y = top; y + shift + 1 < bottom; ++y) {
        addRow(later.row(y), earlier.row(y + shift), earlier.row(y + shift + 1), width, sums);
        compared += width;
    }
    fit.bracketedFraction = static_cast<double>(sums.bracketed) / static_cast<double>(compared);
    fit.phase = sums.spread > 0.0 ? std::clamp(sums.towards / sums.spread, 0.0, 1.0) : 0.0;
    return fit;
}

Seam findSubRowSeam(const ImageView& earlier, const ImageView& later, const ContentArea& area,
                    int centre) {
    std::vector<SubRowFit> fits;
    for (int shift = centre - searchRadius; shift <= centre + searchRadius; ++shift) {
        fits.push_back(fitBetweenShifts(earlier, later, area, shift));
    }
    const auto best = std::max_element(fits.begin(), fits.end(), [](const auto& a, const auto& b) {
        return a.bracketedFraction < b.bracketedFraction;
    });
    Seam seam;
    if (best->bracketedFraction < 0.0) {
        return seam;
    }
    seam.fit = SeamFit{best->nearestShift(), best->bracketedFraction};
    // Neighbouring fits share a row and may round to the same shift; only a fit that puts the
    // content elsewhere competes. A flat overlap brackets everywhere and pins down nothing.
    const bool stands = std::none_of(fits.begin(), fits.end(), [&](const SubRowFit& other) {
        return other.nearestShift() != seam.fit.shift &&
               other.bracketedFraction >= best->bracketedFraction;
    });
    seam.verified =
        seam.fit.shift > 0 && stands && best->bracketedFraction >= verifiedEqualFraction;
    return seam;
}

} // namespace zentu::analysis
