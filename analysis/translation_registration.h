#pragma once

#include "analysis/registration_planes.h"
#include "capture/result.h"

namespace zentu::analysis {

// Translational registration of one band: finds where rows bandTop .. bandTop + bandHeight - 1 of
// the current frame lie in the whole previous frame, and answers the vertical translation
// (row in previous minus row in current: positive when the content moved up) in whole rows, or
// halfway between two when the content of a scaled stream moved by a fraction of a row. At least
// half of the band must still lie in the previous frame. Fails with an error text instead of
// guessing when the band has too little vertical detail, when two places that are not neighbours
// fit almost equally well (repeating lines), when no place fits well (the band's content is not in
// the previous frame), or when the best fit lies at the edge of the search.
Result<double> registerBandTranslation(const RegistrationPlanes& previous,
                                       const RegistrationPlanes& current, int bandTop,
                                       int bandHeight);

} // namespace zentu::analysis
