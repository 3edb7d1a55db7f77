#pragma once

// The rule every platform's display identifiers follow: unique among the listed displays and
// never 0.

#include "capture/content.h"

#include <vector>

namespace zentu {

// Makes the ids unique in list order: a display whose id is 0 or already taken by an earlier
// one gets the next free value above it, so the outcome depends only on the list.
void makeDisplayIdsUnique(std::vector<Display>& displays);

} // namespace zentu
