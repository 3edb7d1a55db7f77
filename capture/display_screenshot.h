#pragma once

#include "capture/platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zentu {

using EncodedImage = std::vector<std::uint8_t>;
// Turns an image into a file held in memory, or says why it cannot.
using ImageEncoder = std::function<Result<EncodedImage>(const ImageView&)>;

// What an absent output width or height stands for: the display's size in the layout (its root
// pixels; logical pixels on a scaled Wayland output), or its size in its own pixels.
enum class DefaultSize { layout, native };

// The output size a capture of `display` at width x height takes, each absent one from `rule`.
std::pair<std::int64_t, std::int64_t> outputSizeFor(const Display& display,
                                                    std::optional<std::int64_t> width,
                                                    std::optional<std::int64_t> height,
                                                    DefaultSize rule);

// What a screenshot of one display shows and leaves out.
struct CaptureTarget {
    Display display;
    // The host's own windows, to be left out.
    std::vector<Window> excluded;
};

// Display `id` (the main display when absent, the first display when none has that id) and the
// host's windows to leave out. Errors: domain "ZentuCapture" code 0 (the content query gave
// nothing), code 1 ("no display found for id N").
Result<CaptureTarget> findCaptureTarget(ScreenSource& source, std::optional<std::uint32_t> id);

// Takes one screenshot of display `id` (the first display when none has that id) with the host's
// own windows left out, at width x height (each, when absent, the display's own as `rule` says),
// as PNG bytes.
// Errors: domain "ZentuCapture" code 0 (the content query gave nothing), code 1 ("no display
// found for id N"), code 2 ("PNG encode failed: " and the encoder's reason); platform errors as the
// platform reports them.
Result<EncodedImage> captureDisplay(ScreenSource& source, std::uint32_t id,
                                    std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height,
                                    const ImageEncoder& encodePng,
                                    DefaultSize rule = DefaultSize::layout);

// The host's own windows among the content's, to be left out of a capture.
std::vector<Window> ownWindowsOf(const ShareableContent& content);

// The image as PNG bytes, or the error "PNG encode failed: " and the encoder's reason (code 2).
Result<EncodedImage> encodedPng(const ImageView& image, const ImageEncoder& encodePng);

} // namespace zentu
