#pragma once

#include "capture/diagnostics.h"
#include "capture/image.h"

#include <cstdint>

namespace zentu::analysis {

// Number of rows at the top (0 to 400) whose pixels stayed put between an earlier and a later
// frame of a scrolling region; logs "detected frozen header height: <n>px" whenever both frames
// have pixels in common. Symmetric in its inputs.
std::int16_t detectFrozenHeaderHeight(const ImageView& imageA, const ImageView& imageB,
                                      DiagnosticSink& log);

// Number of columns at the right edge (0 to 40) that changed strongly between the two frames;
// logs "detected scrollbar width: <n>px" only when it found any. Symmetric in its inputs.
std::int16_t detectScrollbarWidth(const ImageView& imageA, const ImageView& imageB,
                                  DiagnosticSink& log);

} // namespace zentu::analysis
