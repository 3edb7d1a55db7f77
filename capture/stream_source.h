#pragma once

// The live-stream half of the platform: a platform makes a stream for a rectangle of a display,
// the stream captures on a thread of its own and hands every new frame to its outputs as a shared
// image. Nothing above this header knows how the frames were taken.

#include "capture/content.h"
#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// Receives a stream's frames, one at a time on the stream's own capture thread, and the notice
// that the stream ended with an error.
class StreamOutput {
  public:
    virtual ~StreamOutput() = default;
    // A new frame: BGRX at the stream's output size, never written again once handed over, so a
    // receiver may keep the reference as long as it likes.
    virtual void didOutputFrame(ImageRef frame) = 0;
    virtual void didStopWithError(const Error& error) = 0;
};

// What a live stream captures: a rectangle of a display (display pixels, origin at its top-left),
// scaled to an output size, at most one frame per minimum interval, with the windows of the
// excluded applications left out.
struct StreamSettings {
    Display display;
    std::vector<Application> excludedApplications;
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    double minimumFrameIntervalSeconds = 1.0 / 60.0;
    // Set: the stream follows the window the window list names so, its own pixels at width x
    // height wherever it moves and whatever size it takes; the source rectangle is not used.
    std::optional<std::string> windowId;
    // With windowId: the window's content without the frame around it.
    bool windowContentOnly = false;
};

// Called once when an asynchronous operation ends, with its error if it failed.
using Completion = std::function<void(std::optional<Error>)>;

// A live capture stream, created idle.
class LiveStream {
  public:
    virtual ~LiveStream() = default;
    // Registers a receiver of frames.
    virtual Status addOutput(std::shared_ptr<StreamOutput> output) = 0;
    // Starts capturing and blocks until the first frame is out or the start failed.
    virtual std::optional<Error> startCapture() = 0;
    // Asks the stream to stop; the completion runs once, on any thread, when it has stopped.
    // The stream object stays usable (and alive) while the caller holds it.
    virtual void stopCapture(Completion completion) = 0;
};

// Makes live streams.
class StreamSource {
  public:
    virtual ~StreamSource() = default;
    // A new idle stream for the settings, or why none can be made ("invalid output size 0x600").
    // `delegate` (may be null) is told when the running stream ends with an error.
    virtual Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) = 0;
};

} // namespace zentu
