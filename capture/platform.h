#pragma once

// The screen-capture services the commands need, behind one small interface per concern. The X11
// implementation lives in capture/x11/, an in-process fake for tests in capture/fake/. Nothing
// above this header includes an X header.

#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// One display: a RandR monitor of an X screen. Coordinates are root pixels of its screen.
struct Display {
    std::uint32_t id = 0;
    std::string name;
    int screen = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool primary = false;
};

// The application a window belongs to. On X11 the name is the WM_CLASS class and the bundle
// identifier is _GTK_APPLICATION_ID, else the WM_CLASS instance.
struct Application {
    std::string applicationName;
    std::string bundleIdentifier;
    bool operator==(const Application&) const = default;
};

// A top-level client window, as the capture needs it.
struct Window {
    std::uint32_t id = 0;
    int screen = 0;
    std::optional<Application> owningApplication;
    std::string title;
    // Bounds in root coordinates of its screen, frame included.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    int layer = 0;
    bool onScreen = false;
};

// Every display, every window (back to front) and every application, as one snapshot.
struct ShareableContent {
    std::vector<Display> displays;
    std::vector<Window> windows;
    std::vector<Application> applications;
};

// The outcome of a content query: content, an error, both, or (only from the fake) neither.
struct ContentReply {
    std::optional<ShareableContent> content;
    std::optional<Error> error;

    // Why there is no content: the platform's error, else code 0 of our own domain (the query
    // gave neither content nor an error).
    Error failure() const { return error.value_or(Error{Error::ownDomain, 0, std::nullopt}); }
};

// The display with identifier `id`, else the first display; null when there is none.
inline const Display* displayOrFirst(const std::vector<Display>& displays, std::uint32_t id) {
    for (const Display& display : displays) {
        if (display.id == id) {
            return &display;
        }
    }
    return displays.empty() ? nullptr : &displays.front();
}

// One entry of the on-screen window list, front to back. Every field may be missing, as entries
// of a platform window list may be; the X11 layer fills all of them.
struct WindowListEntry {
    struct Bounds {
        std::optional<double> x, y, width, height;
    };
    std::optional<Bounds> bounds;
    std::optional<std::int64_t> layer;
    std::optional<std::string> ownerName;
    std::optional<std::string> title;
};

// The pixel format of a delivered stream buffer; only BGRX converts into an image.
enum class PixelFormat { bgrx, unsupported };

// A captured buffer as a stream hands it over, before conversion into a shared image.
struct PixelBuffer {
    PixelFormat format = PixelFormat::bgrx;
    std::shared_ptr<Image> pixels;
};

// The kind of a stream sample; only screen samples carry frames.
enum class SampleType { screen = 0, audio = 1, microphone = 2 };

struct StreamSample {
    SampleType type = SampleType::screen;
    std::shared_ptr<PixelBuffer> pixelBuffer;
};

// Receives a stream's samples, one at a time on the stream's own capture thread, and the notice
// that the stream ended with an error.
class StreamOutput {
  public:
    virtual ~StreamOutput() = default;
    virtual void didOutputSample(const StreamSample& sample) = 0;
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
};

// Called once when an asynchronous operation ends, with its error if it failed.
using Completion = std::function<void(std::optional<Error>)>;

// A live capture stream, created idle.
class LiveStream {
  public:
    virtual ~LiveStream() = default;
    // Registers the receiver of screen samples.
    virtual Status addOutput(std::shared_ptr<StreamOutput> output) = 0;
    // Starts capturing and blocks until frames flow or the start failed.
    virtual std::optional<Error> startCapture() = 0;
    // Asks the stream to stop; the completion runs once, on any thread, when it has stopped.
    // The stream object stays usable (and alive) while the caller holds it.
    virtual void stopCapture(Completion completion) = 0;
};

// Displays, windows and grabs.
class ScreenSource {
  public:
    virtual ~ScreenSource() = default;
    // The main display's identifier, 0 when no display can be reached.
    virtual std::uint32_t mainDisplayId() = 0;
    // Every display, window and application. Blocks the calling thread, never the loop thread.
    virtual ContentReply shareableContent() = 0;
    // Starts keeping what windows show off screen, so that later screenshots can show what lies
    // under a left-out window. A long-running server calls it once at start-up; a single capture
    // gains nothing from it.
    virtual void keepWindowContents() = 0;
    // The on-screen windows of every screen, front to back, for the window list.
    virtual std::vector<WindowListEntry> onScreenWindowList() = 0;
    // One still image of the display at width x height, the excluded windows left out (what lies
    // beneath them shows instead), no cursor.
    virtual Result<ImageRef> screenshot(const Display& display, const std::vector<Window>& excluded,
                                        std::int64_t width, std::int64_t height) = 0;
    // A new idle stream for the settings, or why none can be made.
    virtual Result<std::shared_ptr<LiveStream>>
    createStream(const StreamSettings& settings, std::shared_ptr<StreamOutput> delegate) = 0;
};

// Synthetic input.
class InputInjector {
  public:
    virtual ~InputInjector() = default;
    // True when input can be injected (the accessibility answer).
    virtual bool isInputTrusted() = 0;
    // Scrolls what lies under the root point (x, y) by amount (negative: towards later content).
    virtual void postScroll(double x, double y, std::int32_t amount) = 0;
};

// Everything the program needs from the platform.
class Platform : public ScreenSource, public InputInjector {};

} // namespace zentu
