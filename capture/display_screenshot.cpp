#include "capture/display_screenshot.h"

#include "capture/own_window_rule.h"

#include <string>

namespace zentu {

Result<CaptureTarget> findCaptureTarget(ScreenSource& source, std::uint32_t id) {
    ContentReply reply = source.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    const ShareableContent& content = *reply.content;

    const Display* display = displayOrFirst(content.displays, id);
    if (!display) {
        return Error{Error::ownDomain, 1, "no display found for id " + std::to_string(id)};
    }
    CaptureTarget target{*display, {}};
    for (const Window& window : content.windows) {
        if (isOwnWindow(window.owningApplication)) {
            target.excluded.push_back(window);
        }
    }
    return target;
}

Result<EncodedImage> captureDisplay(ScreenSource& source, std::uint32_t id,
                                    std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height,
                                    const ImageEncoder& encodePng) {
    Result<CaptureTarget> target = findCaptureTarget(source, id);
    if (!target) {
        return target.error();
    }
    const Display* display = &target->display;
    const std::vector<Window>& excluded = target->excluded;
    const std::int64_t outputWidth = width.value_or(display->width);
    const std::int64_t outputHeight = height.value_or(display->height);
    Result<ImageRef> image = source.screenshot(*display, excluded, outputWidth, outputHeight);
    if (!image) {
        return image.error();
    }
    Result<EncodedImage> png = encodePng((*image)->view());
    if (!png) {
        return Error{Error::ownDomain, 2,
                     "PNG encode failed: " + png.error().localizedDescription()};
    }
    return std::move(png).value();
}

} // namespace zentu
