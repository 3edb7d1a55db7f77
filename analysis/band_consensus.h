#pragma once

#include "capture/diagnostics.h"
#include "capture/image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zentu::analysis {

// The part of a frame the offset is measured on: without its top headerHeight rows and its
// rightmost scrollbarWidth columns, sharing the frame's pixels. None when 10 or fewer columns or
// rows would be left.
std::optional<ImageView> cropForComparison(const ImageView& image, std::int64_t headerHeight,
                                           std::int64_t scrollbarWidth);

// Combines the band translations, in band order, into one offset: -1 with "Vision: only n/5
// bands returned results" when fewer than 4, -1 with "Vision: consensus failed (k/n agree)" when
// no value has 4 within 3 px of it, else the magnitude of the agreeing values' mean, rounded half
// away from zero (saturated at 32767), with "Vision offset: <off>px (consensus k/n)".
std::int16_t consensusOffset(std::span<const double> bandTranslations, DiagnosticSink& log);

// How many pixels the content moved vertically between two frames of a scrolling region, measured
// on five bands below the header and left of the scrollbar; -1 when no trustworthy answer exists.
std::int16_t detectOffsetViaVision(const ImageView& previous, const ImageView& current,
                                   std::int64_t headerHeight, std::int64_t scrollbarWidth,
                                   DiagnosticSink& log);

} // namespace zentu::analysis
