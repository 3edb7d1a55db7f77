#pragma once

#include "analysis/content_area.h"
#include "analysis/seam_search.h"
#include "capture/image.h"

#include <optional>
#include <utility>

namespace zentu::analysis {

// The whole frame as a content area: no frozen rows, no scrollbar.
ContentArea wholeFrame(const ImageView& frame);

// Whether the content area shows exactly what it showed before: nothing moved, whatever the
// content (a blank page moved by a few rows looks the same, and stitching nothing is right).
bool unchanged(const ImageView& earlier, const ImageView& later, const ContentArea& area);

// The first movement of a region whose content area is not known yet: every positive shift a
// band suggests (or, when none registers, every shift that fits the whole frame well) is tried
// with the area it implies, and the best verified one wins; none when none verifies.
std::optional<std::pair<Seam, ContentArea>> firstSeam(const ImageView& earlier,
                                                      const ImageView& later);

} // namespace zentu::analysis
