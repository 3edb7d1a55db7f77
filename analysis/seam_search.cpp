/*
 * Finds by how many rows the content moved up between two frames of a scrolled area, and judges
 * whether that shift is sure enough to stitch. Candidate shifts come either from registering
 * horizontal bands or from trying shift after shift; findSeam ranks them on every third row, then
 * measures the neighbourhood of the best one on every row. If pixels still differ there, the
 * shapes of the differences decide whether the seam is refused or measured again with the floating
 * parts left out. Nothing is kept between calls.
 */
#include "analysis/seam_search.h"

#include "analysis/difference_shapes.h"
#include "analysis/registration_planes.h"
#include "analysis/translation_registration.h"

#include <algorithm>
#include <cmath>

namespace zentu::analysis {
namespace {

constexpr int bandCount = 5;
constexpr int screeningRowStep = 3;
constexpr int refineRadius = 2;

// The columns of the later frame's row y that no floating part covers there, nor in the earlier
// frame's row y + shift it is compared with.
std::vector<ColumnSpan> uncoveredInBoth(std::span<const ViewRect> floating, int y, int shift,
                                        int width) {
    std::vector<ViewRect> covering;
    // A floating part stays at the same view rows in both frames, so one over the earlier frame's
    // row y + shift is moved to row y. With shift 100, a part over rows 500 to 540 thus masks the
    // later frame's rows 400 to 440 as well as its own.
    for (ViewRect rect : floating) {
        if (rect.containsRow(y + shift)) {
            rect.top = y;
            rect.bottom = y + 1;
        }
        covering.push_back(rect);
    }
    return uncoveredSpans(covering, y, 0, width);
}

// The whole-overlap fits of the shifts around `centre`; the ends only serve as neighbours.
std::vector<SeamFit> fitsAround(const ImageView& earlier, const ImageView& later,
                                const ContentArea& area, int centre,
                                std::span<const ViewRect> floating) {
    std::vector<SeamFit> around;
    // Around centre 40 this measures 37 to 43, of which bestOf can pick 38 to 42. Negative shifts
    // near zero come back as -1, so they neither win nor tie.
    for (int shift = centre - refineRadius - 1; shift <= centre + refineRadius + 1; ++shift) {
        around.push_back(fitAtShift(earlier, later, area, shift, 1, floating));
    }
    return around;
}

// The best refined fit of `around`, verified when it fits well enough and uniquely: every other
// shift within three rows fits worse. An overlap that fits equally at neighbouring shifts (blank,
// one flat colour, or sparse content whose few marks lie where several shifts agree) pins down
// none of them: the first of a plateau would be stitched a row or two off.
Seam bestOf(const std::vector<SeamFit>& around) {
    std::size_t best = 1;
    for (std::size_t i = 2; i + 1 < around.size(); ++i) {
        if (around[i].equalFraction > around[best].equalFraction) {
            best = i;
        }
    }
    Seam seam;
    seam.fit = around[best];
    // An end shift counts here although it cannot be picked: if 43 fits as well as 42 or better,
    // the peak may lie outside the range and 42 is not verified.
    const bool stands = std::none_of(around.begin(), around.end(), [&](const SeamFit& other) {
        return other.shift != seam.fit.shift && other.equalFraction >= seam.fit.equalFraction;
    });
    seam.verified = seam.fit.equalFraction >= verifiedEqualFraction && stands;
    return seam;
}

} // namespace

SeamFit fitAtShift(const ImageView& earlier, const ImageView& later, const ContentArea& area,
                   int shift, int rowStep, std::span<const ViewRect> floating) {
    // A fraction of -1 marks a shift that cannot be measured, as distinct from 0, the result when
    // floating parts cover the whole overlap. Both stay below the verifying threshold.
    SeamFit fit{shift, -1.0};
    const int width = std::min({area.width, earlier.width, later.width});
    const int bottom = std::min({area.bottom, earlier.height, later.height});
    const int top = std::max(area.top, 0);
    if (shift < 0 || width <= 0 || bottom - top - shift < minOverlapRows) {
        return fit;
    }
    std::int64_t compared = 0;
    std::int64_t differing = 0;
    // A step of zero or less is raised to 1, since the loop would otherwise not advance.
    for (int y = top; y + shift < bottom; y += std::max(rowStep, 1)) {
        if (floating.empty()) {
            differing += differingPixels(later.row(y), earlier.row(y + shift), width);
            compared += width;
            continue;
        }
        for (const ColumnSpan& span : uncoveredInBoth(floating, y, shift, width)) {
            differing += differingPixels(later.row(y) + std::ptrdiff_t{4} * span.left,
                                         earlier.row(y + shift) + std::ptrdiff_t{4} * span.left,
                                         span.right - span.left);
            compared += span.right - span.left;
        }
    }
    fit.equalFraction =
        compared == 0 ? 0.0 : 1.0 - static_cast<double>(differing) / static_cast<double>(compared);
    return fit;
}

std::vector<int> bandShiftCandidates(const ImageView& earlier, const ImageView& later,
                                     const ContentArea& area) {
    std::vector<int> shifts;
    const auto earlierCrop = earlier.crop(0, area.top, area.width, area.height());
    const auto laterCrop = later.crop(0, area.top, area.width, area.height());
    // With fewer rows than bands, bandHeight would be 0.
    if (!earlierCrop || !laterCrop || laterCrop->height < bandCount) {
        return shifts;
    }
    const int width = std::min(earlierCrop->width, laterCrop->width);
    const RegistrationPlanes earlierPlanes = makeRegistrationPlanes(*earlierCrop, width);
    const RegistrationPlanes laterPlanes = makeRegistrationPlanes(*laterCrop, width);
    const int bandHeight = laterCrop->height / bandCount;
    for (int band = 0; band < bandCount; ++band) {
        const int bandTop = band * bandHeight;
        // The last band takes the remainder: 603 rows give four bands of 120 and one of 123.
        const int rows = band + 1 < bandCount ? bandHeight : laterCrop->height - bandTop;
        const Result<double> translation =
            registerBandTranslation(earlierPlanes, laterPlanes, bandTop, rows);
        if (translation) {
            // Rounding may miss the true shift slightly, and bands may repeat each other or give a
            // negative shift. findSeam removes the duplicates, fitAtShift rejects the negatives
            // and the refinement covers small misses.
            shifts.push_back(static_cast<int>(std::lround(*translation)));
        }
    }
    return shifts;
}

std::vector<int> exhaustiveShiftCandidates(const ImageView& earlier, const ImageView& later,
                                           const ContentArea& area, int maxShift) {
    // Screened shifts may differ at four times the share a verified seam may.
    constexpr double screenedDifferingShare = 4.0 * (1.0 - verifiedEqualFraction);
    const int width = std::min({area.width, earlier.width, later.width});
    const int bottom = std::min({area.bottom, earlier.height, later.height});
    const int top = std::max(area.top, 0);
    std::vector<SeamFit> fits;
    for (int shift = 1; shift <= std::min(maxShift, bottom - top - minOverlapRows); ++shift) {
        // Rounded up to match the rows the loop below visits: 600 rows at shift 100 overlap in
        // 500, of which 167 are compared. At width 1000 and a 2 percent share, about 3340 pixels
        // may differ.
        const int rows = (bottom - shift - top + screeningRowStep - 1) / screeningRowStep;
        const auto allowed = static_cast<std::int64_t>(screenedDifferingShare * rows * width);
        std::int64_t differing = 0;
        for (int y = top; y + shift < bottom && differing <= allowed; y += screeningRowStep) {
            differing += differingPixels(later.row(y), earlier.row(y + shift), width);
        }
        if (differing <= allowed) {
            fits.push_back({shift, 1.0 - static_cast<double>(differing) /
                                             static_cast<double>(std::int64_t{rows} * width)});
        }
    }
    // Equal fits keep their order, so the smaller shift comes first and survives the cut below.
    std::stable_sort(fits.begin(), fits.end(), [](const SeamFit& a, const SeamFit& b) {
        return a.equalFraction > b.equalFraction;
    });
    std::vector<int> shifts;
    for (std::size_t i = 0; i < std::min(fits.size(), maxExhaustiveCandidates); ++i) {
        shifts.push_back(fits[i].shift);
    }
    return shifts;
}

Seam findSeam(const ImageView& earlier, const ImageView& later, const ContentArea& area,
              std::span<const int> candidates, std::span<const ViewRect> changing) {
    std::vector<int> distinct(candidates.begin(), candidates.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    Seam seam;
    SeamFit screened{0, -1.0};
    for (const int shift : distinct) {
        const SeamFit fit = fitAtShift(earlier, later, area, shift, screeningRowStep, changing);
        // Candidates are in ascending order, so of equal fits the smallest shift is kept; bestOf
        // still refuses it if an equal one lies close by.
        if (fit.equalFraction > screened.equalFraction) {
            screened = fit;
        }
    }
    // There was no candidate, or none left enough overlap to measure.
    if (screened.equalFraction < 0.0) {
        seam.fit.equalFraction = 0.0;
        return seam;
    }
    seam = bestOf(fitsAround(earlier, later, area, screened.shift, changing));
    seam.floating.assign(changing.begin(), changing.end());
    // An exact fit has no differences to sort, and a shift of zero is judged by its fraction
    // alone.
    if (seam.fit.equalFraction >= 1.0 || seam.fit.shift <= 0) {
        return seam;
    }
    // Something differs: what floats is left out, what looks like an object refuses the seam.
    DifferenceShapes shapes = shapeDifferences(earlier, later, area, seam.fit.shift, changing);
    // This overrules even a fit of 0.999, because a small object can be a tiny share of a large
    // overlap.
    if (shapes.objectShaped) {
        seam.verified = false;
        return seam;
    }
    if (shapes.floating.empty()) {
        return seam;
    }
    shapes.floating.insert(shapes.floating.end(), changing.begin(), changing.end());
    // Masked pixels leave both counts, so a seam that failed can now be verified: 10000 differing
    // of 500000 give 0.98, but if the mask takes 20000 pixels including all of those, the other
    // 480000 give 1.0. The refit may also settle on a neighbouring shift.
    Seam masked = bestOf(fitsAround(earlier, later, area, seam.fit.shift, shapes.floating));
    masked.floating = std::move(shapes.floating);
    return masked;
}

} // namespace zentu::analysis
