#pragma once

#include "capture/platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zentu {

using EncodedImage = std::vector<std::uint8_t>;
// Turns an image into a file held in memory, or says why it cannot.
using ImageEncoder = std::function<Result<EncodedImage>(const ImageView&)>;

// What a screenshot of one display shows and leaves out.
struct CaptureTarget {
    Display display;
    // The host's own windows, to be left out.
    std::vector<Window> excluded;
};

// Display `id` (the first display when none has that id) and the host's windows to leave out.
// Errors: domain "ZentuCapture" code 0 (the content query gave nothing), code 1 ("no display
// found for id N").
Result<CaptureTarget> findCaptureTarget(ScreenSource& source, std::uint32_t id);

// Takes one screenshot of display `id` (the first display when none has that id) with the host's
// own windows left out, at width x height (each, when absent, the display's own), as PNG bytes.
// Errors: domain "ZentuCapture" code 0 (the content query gave nothing), code 1 ("no display
// found for id N"), code 2 ("PNG encode failed: " and the encoder's reason); platform errors as the
// platform reports them.
Result<EncodedImage> captureDisplay(ScreenSource& source, std::uint32_t id,
                                    std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height,
                                    const ImageEncoder& encodePng);

// The host's own windows among the content's, to be left out of a capture.
std::vector<Window> ownWindowsOf(const ShareableContent& content);

// The image as PNG bytes, or the error "PNG encode failed: " and the encoder's reason (code 2).
Result<EncodedImage> encodedPng(const ImageView& image, const ImageEncoder& encodePng);

} // namespace zentu
