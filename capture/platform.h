#pragma once

// The screen-capture services the commands need, behind one small interface per concern:
// displays, windows and grabs (ScreenSource), live streams (StreamSource, capture/stream_source.h)
// and synthetic input (InputInjector). Each platform is one folder beside this header:
// capture/x11/, capture/wayland/ (wlroots protocols, KWin's own in capture/wayland/kwin/, or the
// desktop portal in capture/wayland/portal/) and capture/fake/ for tests;
// capture/make_platform.cpp picks the one the process runs on. Nothing above capture/ includes a
// header of a platform's own.

#include "capture/capability_report.h"
#include "capture/common/rect.h"
#include "capture/content.h"
#include "capture/image.h"
#include "capture/result.h"
#include "capture/row_sink.h"
#include "capture/stream_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentu {

// Displays, windows and grabs.
class ScreenSource {
  public:
    virtual ~ScreenSource() = default;
    // The main display's identifier, 0 when no display can be reached.
    virtual std::uint32_t mainDisplayId() = 0;
    // Every display, window and application. Blocks the calling thread, never the loop thread.
    virtual ContentReply shareableContent() = 0;
    // The main display's identifier among `content`, which this source has just listed: what
    // mainDisplayId() says, without asking the desktop again where the list tells it.
    virtual std::uint32_t mainDisplayIdIn(const ShareableContent& content) {
        (void)content;
        return mainDisplayId();
    }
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

    // The same image handed to `sink` band by band, top to bottom; errors from the sink end the
    // grab and come back as they are. A platform that grabs in bands passes them straight on;
    // this default hands over the whole image at once.
    virtual Status screenshotInBands(const Display& display, const std::vector<Window>& excluded,
                                     std::int64_t width, std::int64_t height, RowSink& sink) {
        Result<ImageRef> image = screenshot(display, excluded, width, height);
        if (!image) {
            return image.error();
        }
        const ImageView view = (*image)->view();
        if (Status started = sink.begin(view.width, view.height); !started) {
            return started;
        }
        return sink.addRows(view);
    }
    // One still image of `region` (root pixels of the display's screen) at width x height, the
    // excluded windows left out; its parts outside the display are black. By default a crop of
    // the display's screenshot.
    virtual Result<ImageRef> regionScreenshot(const Display& display, const Rect& region,
                                              const std::vector<Window>& excluded,
                                              std::int64_t width, std::int64_t height);
    // The window the window list gives the id `id`: its own pixels at its own size, covered and
    // off-screen parts included, with its frame when `withFrame`; never what covers it. Where the
    // platform cannot name a window, why not and what a host can do instead.
    virtual Result<ImageRef> windowImage(const std::string& id, bool withFrame);
    // Makes every wait for the user (a desktop's consent dialog) give up at once, the one under
    // way and all later ones. Safe from any thread, also while another thread waits inside the
    // platform. The server calls it when its input ends, so no task keeps the process waiting
    // for an answer nobody needs any more.
    virtual void stopWaitingForTheUser() {}
    // What this desktop lets the program do, found out without showing a dialog and without
    // injecting anything.
    virtual CapabilityReport capabilities() = 0;
};

// The pointer's place: a root point of one screen.
struct PointerPosition {
    int screen = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Synthetic input.
class InputInjector {
  public:
    virtual ~InputInjector() = default;
    // True when input can be injected (the accessibility answer).
    virtual bool isInputTrusted() = 0;
    // Scrolls what lies under the root point (x, y) by amount (negative: towards later content).
    // Done once the display system has taken the wheel events; else why they were not delivered
    // (no input extension, no grant from the desktop, the display went away). An amount of 0
    // turns nothing and is done.
    virtual Status postScroll(double x, double y, std::int32_t amount) = 0;
    // The same with the horizontal wheel (negative: towards content to the right), or why this
    // platform has none to turn.
    virtual Status postHorizontalScroll(double /*x*/, double /*y*/, std::int32_t /*amount*/) {
        return Error::own("input was not delivered: this platform turns no horizontal wheel");
    }
    // Moves the pointer to the root point (x, y) and leaves it there, so that what it rests on
    // stays put while the wheel turns. Where the platform cannot move the pointer on its own (a
    // desktop whose pointer goes only where the wheel turns, and stays there), why not.
    virtual Status movePointer(double /*x*/, double /*y*/) {
        return Error::own("this platform moves the pointer only where the wheel turns");
    }
    // Where the pointer is, in root coordinates of its screen; none where the platform cannot
    // tell (a compositor keeps it from clients).
    virtual std::optional<PointerPosition> pointerPosition() { return std::nullopt; }
};

// Everything the program needs from the platform.
class Platform : public ScreenSource, public StreamSource, public InputInjector {};

} // namespace zentu
