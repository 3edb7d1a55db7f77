#pragma once

#include "analysis/registration_planes.h"
#include "capture/result.h"

namespace zentu::analysis {

// Translational registration of one band: finds where rows bandTop .. bandTop + bandHeight - 1 of
// the current frame lie in the whole previous frame, and answers the vertical translation
// (row in previous minus row in current: positive when the content moved up), an exact integer.
// Fails with an error text instead of guessing when the band has too little vertical detail, when
// two positions that are not neighbours fit almost equally well (repeating lines), or when no
// position fits well (the band's content is not in the previous frame).
Result<double> registerBandTranslation(const RegistrationPlanes& previous,
                                       const RegistrationPlanes& current, int bandTop,
                                       int bandHeight);

} // namespace zentu::analysis
