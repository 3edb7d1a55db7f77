#include "tests/xclient/event_loop.h"

#include "tests/xclient/page_model.h"
#include "tests/xclient/painter.h"
#include "tests/xclient/window_setup.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace zentu::testwin {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

// How long each frame of a smooth move stays on screen: a 60 Hz display's frame.
constexpr int smoothFrameIntervalMs = 16;

// Every line goes out at once: the test reads it while this process keeps running.
void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// A round trip: when it returns, the server has carried out every request sent before it.
void sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class TestWindow {
  public:
    TestWindow(xcb_connection_t* connection, const xcb_screen_t& screen, const Options& options)
        : connection_(connection), options_(options),
          window_(createTestWindow(connection, screen, options)),
          painter_(connection, window_, windowDepth(screen, options),
                   wantsArgb(options) ? std::optional(options.alpha.value_or(255)) : std::nullopt,
                   options.width, options.height, options.page && options.page->sideways) {
        if (options_.page) {
            const int contentWidth = pageViewWidth(options_) - options_.page->scrollbarPx;
            page_.emplace(contentWidth, options_.page->heightPx);
            header_.emplace(contentWidth, options_.page->headerPx, 0x4EAD3Bu);
        }
        drawContent();
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
    }

    int run() {
        pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {0, POLLIN, 0}};
        std::string pendingInput;
        while (true) {
            while (EventPtr event{xcb_poll_for_event(connection_)}) {
                handleEvent(*event);
            }
            if (moveDue_ && Clock::now() >= *moveDue_) {
                startDueMove();
                advanceScroll();
            }
            if (xcb_connection_has_error(connection_)) {
                std::fputs("zentu-testwin: lost the X connection\n", stderr);
                return 1;
            }
            xcb_flush(connection_);
            // Commands wait until the window is on screen, so each one acts on a shown window.
            const nfds_t watched = readySaid_ ? 2 : 1;
            fds[1].revents = 0;
            const int timeoutMs = pollTimeoutMs();
            const int ready = poll(fds, watched, timeoutMs);
            if (ready < 0 && errno != EINTR) {
                return 1;
            }
            if (ready == 0) {
                startDueMove();
                advanceScroll();
                continue;
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                char chunk[4096];
                const ssize_t n = read(0, chunk, sizeof chunk);
                if (n <= 0) {
                    return 0;
                }
                pendingInput.append(chunk, static_cast<std::size_t>(n));
                for (auto end = pendingInput.find('\n'); end != std::string::npos;
                     end = pendingInput.find('\n')) {
                    const std::string line = pendingInput.substr(0, end);
                    pendingInput.erase(0, end + 1);
                    if (!handleCommand(line)) {
                        return 0;
                    }
                }
            }
        }
    }

  private:
    using Clock = std::chrono::steady_clock;

    // A move not started yet starts when it is due; a smooth move draws its next frame after one
    // frame interval of quiet.
    int pollTimeoutMs() const {
        if (moveDue_) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*moveDue_ - Clock::now());
            return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        return framesLeft_ > 0 ? smoothFrameIntervalMs : -1;
    }

    // Starts the move a late redraw held back, once its time has come.
    void startDueMove() {
        if (moveDue_ && Clock::now() >= *moveDue_) {
            moveDue_.reset();
            framesLeft_ = options_.page->smoothFrames;
        }
    }

    void drawContent() {
        if (page_) {
            painter_.drawPage(*page_, *header_, *options_.page, offsetPx_);
        } else if (options_.clientShadowPx > 0) {
            painter_.drawClientShadow(options_.clientShadowPx, options_.colorRgb);
        } else if (options_.pattern) {
            painter_.drawColorBars();
        } else {
            painter_.fillSolid(options_.colorRgb);
        }
    }

    void handleEvent(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: {
            const auto& expose = reinterpret_cast<const xcb_expose_event_t&>(event);
            if (expose.count == 0 && !(options_.noRedraw && readySaid_)) {
                painter_.present();
                if (!readySaid_) {
                    sync(connection_);
                    readySaid_ = true;
                    char line[64];
                    std::snprintf(line, sizeof line, "ready 0x%x", window_);
                    say(line);
                }
            }
            break;
        }
        case XCB_BUTTON_PRESS:
            handleButton(reinterpret_cast<const xcb_button_press_event_t&>(event));
            break;
        default:
            break;
        }
    }

    void handleButton(const xcb_button_press_event_t& press) {
        // Buttons 4 and 5 are the vertical wheel, 6 and 7 the horizontal one.
        if (press.detail < 4 || press.detail > 7) {
            return;
        }
        if (options_.recordWheel) {
            say("button " + std::to_string(press.detail) + " " + std::to_string(press.event_x) +
                " " + std::to_string(press.event_y) + " " + std::to_string(press.root_x) + " " +
                std::to_string(press.root_y));
        }
        // A sideways page takes the horizontal wheel, 7 towards its later content.
        const bool sideways = options_.page && options_.page->sideways;
        const int laterButton = sideways ? 7 : 5;
        const int earlierButton = sideways ? 6 : 4;
        if (page_ && (press.detail == laterButton || press.detail == earlierButton) &&
            Clock::now() >= deafUntil_) {
            const int viewHeight =
                pageViewHeight(options_) - options_.page->headerPx - options_.page->footerPx;
            const int maxOffset = std::max(0, page_->height() - viewHeight);
            const int step =
                press.detail == laterButton ? options_.page->stepPx : -options_.page->stepPx;
            targetOffsetPx_ = std::clamp(targetOffsetPx_ + step, 0, maxOffset);
            if (options_.page->redrawDelayMs > 0) {
                // Clicks that come while a late move waits join it.
                if (!moveDue_) {
                    moveDue_ =
                        Clock::now() + std::chrono::milliseconds(options_.page->redrawDelayMs);
                }
                return;
            }
            framesLeft_ = options_.page->smoothFrames;
            advanceScroll();
        }
    }

    // Moves the page one frame's part of the way to where the wheel sent it; once there, says
    // where it is. Called for each click and, while a smooth move runs, once per frame interval.
    void advanceScroll() {
        if (framesLeft_ <= 0) {
            return;
        }
        const int remaining = targetOffsetPx_ - offsetPx_;
        offsetPx_ += remaining / framesLeft_;
        if (--framesLeft_ == 0) {
            offsetPx_ = targetOffsetPx_;
        }
        drawContent();
        painter_.present();
        sync(connection_);
        if (framesLeft_ == 0) {
            say("scrolled " + std::to_string(offsetPx_));
        }
    }

    // Carries out one stdin command; false when the window should close.
    bool handleCommand(const std::string& line) {
        if (line == "quit") {
            return false;
        }
        if (line == "hide") {
            xcb_unmap_window(connection_, window_);
            sync(connection_);
            say("done");
            return true;
        }
        if (line.rfind("color ", 0) == 0) {
            if (const auto rgb = parseColor(line.substr(6))) {
                painter_.fillSolid(*rgb);
                painter_.present();
                sync(connection_);
                say("done");
                return true;
            }
        }
        std::fputs(("zentu-testwin: unknown command: " + line + "\n").c_str(), stderr);
        return true;
    }

    xcb_connection_t* connection_;
    const Options& options_;
    xcb_window_t window_;
    Painter painter_;
    std::optional<PageModel> page_;
    std::optional<PageModel> header_;
    int offsetPx_ = 0;
    int targetOffsetPx_ = 0;
    int framesLeft_ = 0;                       // frames until a smooth move reaches its target
    std::optional<Clock::time_point> moveDue_; // when a late move starts
    // Until when wheel clicks are ignored, as by an application that has just started.
    Clock::time_point deafUntil_ =
        Clock::now() + std::chrono::milliseconds(options_.page ? options_.page->deafForMs : 0);
    bool readySaid_ = false;
};

} // namespace

int runTestWindow(xcb_connection_t* connection, const xcb_screen_t& screen,
                  const Options& options) {
    TestWindow window(connection, screen, options);
    return window.run();
}

} // namespace zentu::testwin
