#include "analysis/translation_registration.h"

#include "analysis/sum_abs_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zentu::analysis {
namespace {

// A row change of this many grey levels in some column block counts as vertical detail.
constexpr int detailStep = 4;
// Fewer rows with vertical detail than this: the band is featureless (flat colour, blank page).
constexpr int minDetailRows = 3;
// Positions this close to the best one belong to the same peak of the fit.
constexpr int neighbourRadius = 2;
// Best-fitting positions of the coarse search that are refined at full resolution.
constexpr std::size_t refinedCandidates = 3;
// The runner-up must differ from the band by at least this factor times the winner's difference...
constexpr double uniquenessFactor = 2.0;
// ...plus this many grey levels per pixel, so that two exact fits never pass as unique.
constexpr double uniquenessMarginPerPixel = 0.25;
// The best coarse fit must be at most this fraction of the median fit over all positions.
constexpr double maxFitToMedian = 0.5;

// One place of the band in the previous frame and how well it fits there: the mean difference per
// compared row, as places near the edges compare only the rows both frames hold.
struct Fit {
    int top = 0; // where the band's first row lies in the previous frame (negative: above it)
    double difference = std::numeric_limits<double>::infinity();
};

// The band rows [first, last) that land inside the previous frame when the band starts at `top`.
struct Overlap {
    int first = 0;
    int last = 0;
};

Overlap overlapAt(int top, int bandHeight, int previousHeight) {
    return Overlap{std::max(0, -top), std::min(bandHeight, previousHeight - top)};
}

Error registrationError(std::string text) {
    return Error{"ZentuAnalysis", 1, std::move(text)};
}

int detailRows(const RegistrationPlanes& frame, int top, int height) {
    int rows = 0;
    for (int y = top; y + 1 < top + height; ++y) {
        const std::uint8_t* upper = frame.profileRow(y);
        const std::uint8_t* lower = frame.profileRow(y + 1);
        for (int column = 0; column < frame.profileColumns; ++column) {
            if (std::abs(upper[column] - lower[column]) >= detailStep) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

double profileDifference(const RegistrationPlanes& previous, int previousTop,
                         const RegistrationPlanes& current, int currentTop, int height) {
    const Overlap rows = overlapAt(previousTop, height, previous.height);
    std::uint64_t sum = 0;
    for (int r = rows.first; r < rows.last; ++r) {
        sum += sumAbsDiff(previous.profileRow(previousTop + r), current.profileRow(currentTop + r),
                          current.profileStride);
    }
    return static_cast<double>(sum) / (rows.last - rows.first);
}

// The full-resolution fit at a place given in half rows: an odd place compares the band with the
// mean of two neighbouring rows, where content that moved by a fraction of a row (a scaled
// stream) fits better than at either whole row.
double greyDifference(const RegistrationPlanes& previous, int halfRows,
                      const RegistrationPlanes& current, int currentTop, int height) {
    const int previousTop = halfRows >> 1;
    const bool between = (halfRows & 1) != 0;
    const Overlap rows = overlapAt(previousTop, height, previous.height - (between ? 1 : 0));
    const auto width = static_cast<std::size_t>(current.width);
    std::uint64_t sum = 0;
    for (int r = rows.first; r < rows.last; ++r) {
        const std::uint8_t* upper = previous.greyRow(previousTop + r);
        sum += between ? sumAbsDiffToMean(current.greyRow(currentTop + r), upper,
                                          previous.greyRow(previousTop + r + 1), width)
                       : sumAbsDiff(current.greyRow(currentTop + r), upper, width);
    }
    return static_cast<double>(sum) / (rows.last - rows.first);
}

std::string halfRowsText(int halfRows) {
    if (halfRows < 0) {
        return "-" + halfRowsText(-halfRows);
    }
    return std::to_string(halfRows / 2) + ((halfRows & 1) != 0 ? ".5" : "");
}

// Local minima of the coarse fit over the places firstTop, firstTop + 1, ..., best first, keeping
// only the best of each peak.
std::vector<Fit> coarseCandidates(const std::vector<double>& differences, int firstTop) {
    std::vector<Fit> minima;
    const int count = static_cast<int>(differences.size());
    for (int i = 0; i < count; ++i) {
        const bool belowLeft = i == 0 || differences[i] <= differences[i - 1];
        const bool belowRight = i + 1 == count || differences[i] <= differences[i + 1];
        if (belowLeft && belowRight) {
            minima.push_back(Fit{firstTop + i, differences[i]});
        }
    }
    std::stable_sort(minima.begin(), minima.end(),
                     [](const Fit& a, const Fit& b) { return a.difference < b.difference; });
    std::vector<Fit> picked;
    for (const Fit& fit : minima) {
        const bool apart = std::all_of(picked.begin(), picked.end(), [&](const Fit& other) {
            return std::abs(other.top - fit.top) > neighbourRadius;
        });
        if (apart) {
            picked.push_back(fit);
            if (picked.size() == refinedCandidates) {
                break;
            }
        }
    }
    return picked;
}

double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// One band's search: the frames, the band, and the range of tops tried in the previous frame.
struct BandSearch {
    const RegistrationPlanes& previous;
    const RegistrationPlanes& current;
    int bandTop;
    int bandHeight;
    int firstTop;
    int lastTop;
};

// The row-profile difference at every top of the search, whole rows.
std::vector<double> coarseDifferences(const BandSearch& search) {
    std::vector<double> coarse(static_cast<std::size_t>(search.lastTop - search.firstTop + 1));
    for (std::size_t i = 0; i < coarse.size(); ++i) {
        coarse[i] = profileDifference(search.previous, search.firstTop + static_cast<int>(i),
                                      search.current, search.bandTop, search.bandHeight);
    }
    return coarse;
}

// The best place near a coarse peak at full resolution, in half rows: the whole rows next to the
// peak, then the places halfway to the neighbours of the best of them.
Fit refineAround(const BandSearch& search, const Fit& candidate) {
    Fit best;
    auto tryPlace = [&](int halfRows) {
        if (halfRows < 2 * search.firstTop || halfRows > 2 * search.lastTop) {
            return;
        }
        const double difference = greyDifference(search.previous, halfRows, search.current,
                                                 search.bandTop, search.bandHeight);
        if (difference < best.difference) {
            best = Fit{halfRows, difference};
        }
    };
    for (int top = candidate.top - 1; top <= candidate.top + 1; ++top) {
        tryPlace(2 * top);
    }
    const int bestWhole = best.top;
    tryPlace(bestWhole - 1);
    tryPlace(bestWhole + 1);
    return best;
}

// The best of the refined fits that lies clearly apart from the winner (infinitely bad if none).
Fit runnerUpOf(const std::vector<Fit>& refined, const Fit& winner) {
    Fit runnerUp;
    for (const Fit& fit : refined) {
        if (std::abs(fit.top - winner.top) > 2 * neighbourRadius &&
            fit.difference < runnerUp.difference) {
            runnerUp = fit;
        }
    }
    return runnerUp;
}

// Done when the band lies inside frames of one width and shows enough texture to register.
Status checkBand(const RegistrationPlanes& previous, const RegistrationPlanes& current, int bandTop,
                 int bandHeight, const std::string& band) {
    if (bandHeight <= 0 || bandTop < 0 || bandTop + bandHeight > current.height ||
        current.width != previous.width || current.profileColumns <= 0) {
        return registrationError(band + " does not fit the frames");
    }
    const int detail = detailRows(current, bandTop, bandHeight);
    if (detail < minDetailRows) {
        return registrationError(band + " has too little texture to register (" +
                                 std::to_string(detail) + " rows with vertical detail)");
    }
    return Done{};
}

// The best of the coarse candidates at full resolution (its top in half rows), when no place
// clearly apart fits almost as well and it does not lie at the edge of the search.
Result<Fit> clearWinner(const BandSearch& search, const std::vector<Fit>& candidates,
                        const std::string& band) {
    std::vector<Fit> refined; // tops in half rows
    for (const Fit& candidate : candidates) {
        refined.push_back(refineAround(search, candidate));
    }
    const Fit winner =
        *std::min_element(refined.begin(), refined.end(),
                          [](const Fit& a, const Fit& b) { return a.difference < b.difference; });
    const Fit runnerUp = runnerUpOf(refined, winner);
    if (runnerUp.difference <
        uniquenessFactor * winner.difference + uniquenessMarginPerPixel * search.current.width) {
        return registrationError(
            band + " is ambiguous: shifts " + halfRowsText(winner.top - 2 * search.bandTop) +
            " and " + halfRowsText(runnerUp.top - 2 * search.bandTop) + " fit almost equally well");
    }
    // A best fit at the edge of the search most likely continues beyond it: the band's content
    // has (partly) left the previous frame, and the edge is only the nearest place still tried.
    if (winner.top <= 2 * search.firstTop || winner.top >= 2 * search.lastTop) {
        return registrationError(band + " fits best at the edge of the previous frame");
    }
    return winner;
}

} // namespace

Result<double> registerBandTranslation(const RegistrationPlanes& previous,
                                       const RegistrationPlanes& current, int bandTop,
                                       int bandHeight) {
    const std::string band =
        "band at rows " + std::to_string(bandTop) + "-" + std::to_string(bandTop + bandHeight - 1);
    if (Status fits = checkBand(previous, current, bandTop, bandHeight, band); !fits) {
        return fits.error();
    }
    // Coarse search on the row profiles over every place where at least half of the band lies
    // inside the previous frame. Places partly outside let the band at the edge the content
    // scrolls towards take part, and put the true place of a band whose content only partly
    // remains on screen inside the search instead of leaving a near miss at its edge.
    const int minOverlap = (bandHeight + 1) / 2;
    const BandSearch search{previous,
                            current,
                            bandTop,
                            bandHeight,
                            minOverlap - bandHeight,
                            previous.height - minOverlap};
    if (search.lastTop < search.firstTop) {
        return registrationError(band + " is taller than twice the previous frame");
    }
    std::vector<double> coarse = coarseDifferences(search);
    const std::vector<Fit> candidates = coarseCandidates(coarse, search.firstTop);
    if (candidates.front().difference > maxFitToMedian * median(std::move(coarse))) {
        return registrationError(band + " matches no place in the previous frame");
    }
    Result<Fit> winner = clearWinner(search, candidates, band);
    if (!winner) {
        return winner.error();
    }
    return (winner->top - 2 * bandTop) / 2.0;
}

} // namespace zentu::analysis
