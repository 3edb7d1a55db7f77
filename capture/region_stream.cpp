/*
 * Builds the settings for a stream of one display rectangle and brings a stream up in a fixed
 * order: create, add the output, start.
 */
#include "capture/region_stream.h"

#include "capture/own_window_rule.h"

namespace zentu {

StreamSettings regionStreamSettings(const ShareableContent& content, const Display& display,
                                    const StreamRegion& region) {
    StreamSettings settings;
    settings.display = display;
    for (const Application& app : content.applications) {
        if (isExcludedFromStream(app)) {
            settings.excludedApplications.push_back(app);
        }
    }
    settings.sourceX = region.x;
    settings.sourceY = region.y;
    settings.sourceWidth = region.width;
    settings.sourceHeight = region.height;
    settings.width = region.outputWidth;
    settings.height = region.outputHeight;
    settings.minimumFrameIntervalSeconds = 1.0 / 60.0;
    return settings;
}

Result<std::shared_ptr<LiveStream>> openStream(StreamSource& source, const StreamSettings& settings,
                                               std::shared_ptr<StreamOutput> output) {
    // `output` is copied here because the next step still needs it and moves it away.
    Result<std::shared_ptr<LiveStream>> created = source.createStream(settings, output);
    if (!created) {
        return created;
    }
    if (Status added = (*created)->addOutput(std::move(output)); !added) {
        return added.error();
    }
    // Unlike the Status above, a value here means failure. Returning the error drops this
    // function's reference to the stream, so the caller never gets one that did not start.
    if (std::optional<Error> startError = (*created)->startCapture()) {
        return *startError;
    }
    return created;
}

} // namespace zentu
