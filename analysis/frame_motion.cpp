#include "analysis/frame_motion.h"

#include <algorithm>
#include <vector>

namespace zentu::analysis {

ContentArea wholeFrame(const ImageView& frame) {
    return ContentArea{0, frame.height, frame.width};
}

bool unchanged(const ImageView& earlier, const ImageView& later, const ContentArea& area) {
    for (int y = area.top; y < area.bottom; ++y) {
        if (!rowsEqual(earlier, y, later, y, area.width)) {
            return false;
        }
    }
    return true;
}

namespace {

// Shifts worth trying on the first turn: where the bands register, or, when none registers at a
// positive shift (repeated blocks, dark faint text), every shift that fits the whole frame well.
std::vector<int> firstShiftCandidates(const ImageView& earlier, const ImageView& later) {
    std::vector<int> shifts = bandShiftCandidates(earlier, later, wholeFrame(later));
    if (std::none_of(shifts.begin(), shifts.end(), [](int shift) { return shift > 0; })) {
        shifts = exhaustiveShiftCandidates(earlier, later, wholeFrame(later),
                                           later.height - minOverlapRows);
    }
    return shifts;
}

} // namespace

std::optional<std::pair<Seam, ContentArea>> firstSeam(const ImageView& earlier,
                                                      const ImageView& later) {
    std::optional<std::pair<Seam, ContentArea>> best;
    for (const int shift : firstShiftCandidates(earlier, later)) {
        if (shift <= 0) {
            continue;
        }
        const std::optional<ContentArea> area = detectContentArea(earlier, later, shift);
        if (!area) {
            continue;
        }
        const int candidates[] = {shift};
        const Seam seam = findSeam(earlier, later, *area, candidates);
        if (seam.verified && seam.fit.shift > 0 &&
            (!best || seam.fit.equalFraction > best->first.fit.equalFraction)) {
            best.emplace(seam, *area);
        }
    }
    return best;
}

} // namespace zentu::analysis
