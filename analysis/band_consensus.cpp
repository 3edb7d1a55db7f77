#include "analysis/band_consensus.h"

#include "analysis/registration_planes.h"
#include "analysis/translation_registration.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zentu::analysis {
namespace {

constexpr std::int64_t minCropSide = 11;
constexpr int minBandedHeight = 50;
constexpr int bandCount = 5;
constexpr double agreementTolerance = 3.0;
constexpr int resultsNeeded = 4;
constexpr int agreeingNeeded = 4;

} // namespace

std::optional<ImageView> cropForComparison(const ImageView& image, std::int64_t headerHeight,
                                           std::int64_t scrollbarWidth) {
    const std::int64_t width = std::int64_t{image.width} - scrollbarWidth;
    const std::int64_t height = std::int64_t{image.height} - headerHeight;
    if (width < minCropSide || height < minCropSide) {
        return std::nullopt;
    }
    return image.crop(0, static_cast<int>(headerHeight), static_cast<int>(width),
                      static_cast<int>(height));
}

std::int16_t consensusOffset(std::span<const double> bandTranslations, DiagnosticSink& log) {
    const auto n = std::to_string(bandTranslations.size());
    if (bandTranslations.size() < resultsNeeded) {
        log.line("Vision: only " + n + "/5 bands returned results");
        return -1;
    }
    std::size_t best = 0;
    double mean = 0.0;
    for (const double candidate : bandTranslations) {
        std::size_t agreeing = 0;
        double sum = 0.0;
        for (const double value : bandTranslations) {
            // A value that is not a number fails this test against everything, itself included.
            if (std::abs(candidate - value) <= agreementTolerance) {
                ++agreeing;
                sum += value;
            }
        }
        // Only strictly more agreeing values replace a candidate: the earliest band wins ties.
        if (agreeing > best) {
            best = agreeing;
            mean = sum / static_cast<double>(agreeing);
        }
    }
    if (best < agreeingNeeded) {
        log.line("Vision: consensus failed (" + std::to_string(best) + "/" + n + " agree)");
        return -1;
    }
    // Agreeing values are finite, so the mean is. Band translations of frames at most 16384 rows
    // high stay far below the 16-bit limit; larger magnitudes saturate rather than wrap.
    const double magnitude = std::min(std::round(std::abs(mean)), 32767.0);
    const auto offset = static_cast<std::int16_t>(magnitude);
    log.line("Vision offset: " + std::to_string(offset) + "px (consensus " + std::to_string(best) +
             "/" + n + ")");
    return offset;
}

std::int16_t detectOffsetViaVision(const ImageView& previous, const ImageView& current,
                                   std::int64_t headerHeight, std::int64_t scrollbarWidth,
                                   DiagnosticSink& log) {
    const auto previousCrop = cropForComparison(previous, headerHeight, scrollbarWidth);
    if (!previousCrop) {
        return -1;
    }
    const auto currentCrop = cropForComparison(current, headerHeight, scrollbarWidth);
    if (!currentCrop) {
        return -1;
    }
    const int height = previousCrop->height;
    if (height < minBandedHeight) {
        return -1;
    }

    // Both frames are reduced once; every band of the current frame is then looked for in the
    // whole previous frame, so shifts of a full band height and more are found, not only the
    // fraction of a band that same-place band pairs would share.
    const int width = std::min(previousCrop->width, currentCrop->width);
    const RegistrationPlanes previousPlanes = makeRegistrationPlanes(*previousCrop, width);
    const RegistrationPlanes currentPlanes = makeRegistrationPlanes(*currentCrop, width);

    const int bandHeight = height / bandCount;
    std::vector<double> translations;
    for (int band = 0; band < bandCount; ++band) {
        const int top = band * bandHeight;
        const int rows = band + 1 < bandCount ? bandHeight : height - top;
        // A current frame shorter than the previous one leaves its last bands clipped or absent.
        const int currentRows = std::min(rows, currentCrop->height - top);
        if (currentRows <= 0) {
            continue;
        }
        const Result<double> translation =
            registerBandTranslation(previousPlanes, currentPlanes, top, currentRows);
        if (!translation) {
            log.line("Vision request failed: " + translation.error().localizedDescription());
            continue;
        }
        translations.push_back(*translation);
    }
    return consensusOffset(translations, log);
}

} // namespace zentu::analysis
