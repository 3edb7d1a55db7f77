#include "scrolling/whole_row_clicks.h"

#include <cmath>

namespace zentu {

int wholeRowClicks(double scale) {
    if (!(scale > 0) || !std::isfinite(scale)) {
        return 1;
    }
    const double resampling = scale / std::ceil(scale);
    for (int clicks = 1; clicks <= maxClicksPerGroup; ++clicks) {
        const double rows = resampling * clicks;
        // The layout's size against the mode's gives the scale to about 1e-4 of a pixel.
        if (std::abs(rows - std::round(rows)) < 1e-3) {
            return clicks;
        }
    }
    return 1;
}

} // namespace zentu
