#include "analysis/seam_search.h"

#include "analysis/registration_planes.h"
#include "analysis/translation_registration.h"

#include <algorithm>
#include <cmath>

namespace zentu::analysis {
namespace {

constexpr int bandCount = 5;
constexpr int screeningRowStep = 3;
constexpr int refineRadius = 2;

} // namespace

SeamFit fitAtShift(const ImageView& earlier, const ImageView& later, const ContentArea& area,
                   int shift, int rowStep) {
    SeamFit fit{shift, -1.0};
    const int width = std::min({area.width, earlier.width, later.width});
    const int bottom = std::min({area.bottom, earlier.height, later.height});
    const int top = std::max(area.top, 0);
    if (shift < 0 || width <= 0 || bottom - top - shift < minOverlapRows) {
        return fit;
    }
    std::int64_t compared = 0;
    std::int64_t differing = 0;
    for (int y = top; y + shift < bottom; y += std::max(rowStep, 1)) {
        differing += differingPixels(later.row(y), earlier.row(y + shift), width);
        compared += width;
    }
    fit.equalFraction = 1.0 - static_cast<double>(differing) / static_cast<double>(compared);
    return fit;
}

std::vector<int> bandShiftCandidates(const ImageView& earlier, const ImageView& later,
                                     const ContentArea& area) {
    std::vector<int> shifts;
    const auto earlierCrop = earlier.crop(0, area.top, area.width, area.height());
    const auto laterCrop = later.crop(0, area.top, area.width, area.height());
    if (!earlierCrop || !laterCrop || laterCrop->height < bandCount) {
        return shifts;
    }
    const int width = std::min(earlierCrop->width, laterCrop->width);
    const RegistrationPlanes earlierPlanes = makeRegistrationPlanes(*earlierCrop, width);
    const RegistrationPlanes laterPlanes = makeRegistrationPlanes(*laterCrop, width);
    const int bandHeight = laterCrop->height / bandCount;
    for (int band = 0; band < bandCount; ++band) {
        const int bandTop = band * bandHeight;
        const int rows = band + 1 < bandCount ? bandHeight : laterCrop->height - bandTop;
        const Result<double> translation =
            registerBandTranslation(earlierPlanes, laterPlanes, bandTop, rows);
        if (translation) {
            shifts.push_back(static_cast<int>(std::lround(*translation)));
        }
    }
    return shifts;
}

Seam findSeam(const ImageView& earlier, const ImageView& later, const ContentArea& area,
              std::span<const int> candidates) {
    std::vector<int> distinct(candidates.begin(), candidates.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    Seam seam;
    SeamFit screened{0, -1.0};
    for (const int shift : distinct) {
        const SeamFit fit = fitAtShift(earlier, later, area, shift, screeningRowStep);
        if (fit.equalFraction > screened.equalFraction) {
            screened = fit;
        }
    }
    if (screened.equalFraction < 0.0) {
        seam.fit.equalFraction = 0.0;
        return seam;
    }
    // Whole-overlap fits around the screened best; index refineRadius is the screened shift.
    std::vector<SeamFit> around;
    for (int shift = screened.shift - refineRadius - 1; shift <= screened.shift + refineRadius + 1;
         ++shift) {
        around.push_back(fitAtShift(earlier, later, area, shift));
    }
    // The ends of `around` only serve as neighbours of the refined candidates.
    std::size_t best = 1;
    for (std::size_t i = 2; i + 1 < around.size(); ++i) {
        if (around[i].equalFraction > around[best].equalFraction) {
            best = i;
        }
    }
    seam.fit = around[best];
    // A shift fits uniquely when every other shift within three rows of it fits worse. An overlap
    // that fits equally at neighbouring shifts (blank, one flat colour, or sparse content whose
    // few marks lie where several shifts agree) pins down none of them: the first of a plateau
    // would be stitched a row or two off.
    const bool stands = std::none_of(around.begin(), around.end(), [&](const SeamFit& other) {
        return other.shift != seam.fit.shift && other.equalFraction >= seam.fit.equalFraction;
    });
    seam.verified = seam.fit.equalFraction >= verifiedEqualFraction && stands;
    return seam;
}

} // namespace zentu::analysis
