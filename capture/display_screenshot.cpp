#include "capture/display_screenshot.h"

#include "capture/own_window_rule.h"

#include <string>

namespace zentu {

std::pair<std::int64_t, std::int64_t> outputSizeFor(const Display& display,
                                                    std::optional<std::int64_t> width,
                                                    std::optional<std::int64_t> height,
                                                    DefaultSize rule) {
    const bool native = rule == DefaultSize::native;
    return {width.value_or(native ? pixelWidthOf(display) : display.width),
            height.value_or(native ? pixelHeightOf(display) : display.height)};
}

Result<CaptureTarget> findCaptureTarget(ScreenSource& source, std::optional<std::uint32_t> id) {
    ContentReply reply = source.shareableContent();
    if (!reply.content) {
        return reply.failure();
    }
    const ShareableContent& content = *reply.content;
    const std::uint32_t wanted = id ? *id : source.mainDisplayIdIn(content);
    const Display* display = displayOrFirst(content.displays, wanted);
    if (!display) {
        return Error{Error::ownDomain, 1, noDisplayText(wanted)};
    }
    return CaptureTarget{*display, ownWindowsOf(content)};
}

Result<EncodedImage> captureDisplay(ScreenSource& source, std::uint32_t id,
                                    std::optional<std::int64_t> width,
                                    std::optional<std::int64_t> height,
                                    const ImageEncoder& encodePng, DefaultSize rule) {
    Result<CaptureTarget> target = findCaptureTarget(source, id);
    if (!target) {
        return target.error();
    }
    const auto [outputWidth, outputHeight] = outputSizeFor(target->display, width, height, rule);
    Result<ImageRef> image =
        source.screenshot(target->display, target->excluded, outputWidth, outputHeight);
    if (!image) {
        return image.error();
    }
    return encodedPng((*image)->view(), encodePng);
}

std::vector<Window> ownWindowsOf(const ShareableContent& content) {
    std::vector<Window> own;
    for (const Window& window : content.windows) {
        if (isOwnWindow(window.owningApplication)) {
            own.push_back(window);
        }
    }
    return own;
}

Result<EncodedImage> encodedPng(const ImageView& image, const ImageEncoder& encodePng) {
    Result<EncodedImage> png = encodePng(image);
    if (!png) {
        return Error{Error::ownDomain, 2,
                     "PNG encode failed: " + png.error().localizedDescription()};
    }
    return std::move(png).value();
}

} // namespace zentu
