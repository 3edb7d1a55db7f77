// zentu-wltestwin: the tests' own Wayland client. It opens one xdg-shell window of chosen app_id,
// title and content (a colour, four coloured quadrants, or a tall page that moves a known number
// of pixels per wheel click), and reports on stdout what it shows and what it receives:
//   "drawn W H"           a buffer of that size is on screen (after the compositor's frame done)
//   "wheel D total T"     a wheel click of D steps (positive: down), T steps so far
//   "axis V"              the continuous axis value that came with it
//   (a frame with an axis value but no discrete step, as KWin's fake input sends, counts as
//   round(V / 15) clicks: 15 is what libinput reports for one click of a real wheel, 10 what
//   toolkits take for one notch of such a smooth value; either counts as one click)
//   "scrolled OFFSET"     the page now shows its rows from OFFSET down, on screen
// With --animate it repaints in a new colour on every frame the compositor shows.
// A line "color RRGGBB" on stdin repaints the window in that colour; "minimize" asks the
// compositor to minimise it.

#include "tests/wlclient/canvas.h"
#include "tests/xclient/page_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

namespace zentu::wltestwin {
namespace {

struct Options {
    std::string appId = "zentu-wltestwin";
    std::string title = "zentu-wltestwin";
    int width = 400;
    int height = 300;
    // A fixed size (equal minimum and maximum): sway floats such windows.
    bool fixedSize = false;
    // Repaint in a new colour on every frame the compositor shows: a screen that never rests.
    bool animate = false;
    Content content;
    int pageHeight = 0;
    int stepPx = 0;
};

// "RRGGBB" as a colour; none for anything else.
std::optional<std::uint32_t> parseColor(const std::string& text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--quadrants") {
            options.content.quadrants = true;
            continue;
        }
        if (arg == "--animate") {
            options.animate = true;
            continue;
        }
        if (!value) {
            return std::nullopt;
        }
        ++i;
        if (arg == "--app-id") {
            options.appId = value;
        } else if (arg == "--title") {
            options.title = value;
        } else if (arg == "--color") {
            const std::optional<std::uint32_t> rgb = parseColor(value);
            if (!rgb) {
                return std::nullopt;
            }
            options.content.rgb = *rgb;
        } else if (arg == "--size") {
            if (std::sscanf(value, "%dx%d", &options.width, &options.height) != 2) {
                return std::nullopt;
            }
            options.fixedSize = true;
        } else if (arg == "--page") {
            if (std::sscanf(value, "%d:%d", &options.pageHeight, &options.stepPx) != 2) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return options;
}

class TestWindow {
  public:
    explicit TestWindow(Options options) : options_(std::move(options)) {
        if (options_.pageHeight > 0) {
            page_.emplace(options_.width * 4, options_.pageHeight);
            options_.content.page = &*page_;
        }
    }

    int run() {
        display_ = wl_display_connect(nullptr);
        if (!display_) {
            std::fputs("zentu-wltestwin: cannot connect to the compositor\n", stderr);
            return 1;
        }
        wl_registry* registry = wl_display_get_registry(display_);
        wl_registry_add_listener(registry, &registryListener, this);
        wl_display_roundtrip(display_);
        if (!compositor_ || !shm_ || !wmBase_) {
            std::fputs("zentu-wltestwin: the compositor lacks xdg-shell or wl_shm\n", stderr);
            return 1;
        }
        surface_ = wl_compositor_create_surface(compositor_);
        xdgSurface_ = xdg_wm_base_get_xdg_surface(wmBase_, surface_);
        xdg_surface_add_listener(xdgSurface_, &xdgSurfaceListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
        xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
        xdg_toplevel_set_app_id(toplevel_, options_.appId.c_str());
        xdg_toplevel_set_title(toplevel_, options_.title.c_str());
        if (options_.fixedSize) {
            xdg_toplevel_set_min_size(toplevel_, options_.width, options_.height);
            xdg_toplevel_set_max_size(toplevel_, options_.width, options_.height);
        }
        wl_surface_commit(surface_);
        return loop();
    }

  private:
    int loop() {
        std::string input;
        while (!closed_) {
            while (wl_display_prepare_read(display_) != 0) {
                wl_display_dispatch_pending(display_);
            }
            wl_display_flush(display_);
            pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {0, POLLIN, 0}};
            const nfds_t count = stdinOpen_ ? 2 : 1;
            if (poll(fds, count, -1) < 0) {
                wl_display_cancel_read(display_);
                continue;
            }
            if (fds[0].revents & POLLIN) {
                wl_display_read_events(display_);
            } else {
                wl_display_cancel_read(display_);
            }
            if (wl_display_dispatch_pending(display_) < 0) {
                return 1;
            }
            if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
                char chunk[256];
                const ssize_t got = read(0, chunk, sizeof chunk);
                if (got <= 0) {
                    stdinOpen_ = false;
                    continue;
                }
                input.append(chunk, static_cast<std::size_t>(got));
                for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                    command(input.substr(0, end));
                    input.erase(0, end + 1);
                }
            }
        }
        return 0;
    }

    void command(const std::string& line) {
        if (line.rfind("color ", 0) == 0) {
            if (const std::optional<std::uint32_t> rgb = parseColor(line.substr(6))) {
                options_.content.rgb = *rgb;
                options_.content.quadrants = false;
                draw();
            }
        } else if (line == "minimize") {
            xdg_toplevel_set_minimized(toplevel_);
            wl_surface_commit(surface_);
        }
    }

    // Ends a pointer frame: an axis value without a discrete step stands for whole clicks.
    void endPointerFrame() {
        if (pendingAxis_ != 0.0 && !frameHadDiscrete_) {
            const int steps = static_cast<int>(std::lround(pendingAxis_ / axisValuePerClick));
            if (steps != 0) {
                wheel(steps);
            }
        }
        pendingAxis_ = 0.0;
        frameHadDiscrete_ = false;
    }

    void draw(bool scrolled = false) {
        if (width_ <= 0 || height_ <= 0) {
            return;
        }
        // A fresh buffer each time: the compositor may still read the last one.
        std::optional<Canvas> canvas = Canvas::create(shm_, width_, height_);
        if (!canvas) {
            return;
        }
        canvas->paint(options_.content);
        wl_surface_attach(surface_, canvas->buffer(), 0, 0);
        wl_surface_damage(surface_, 0, 0, width_, height_);
        wl_callback* callback = wl_surface_frame(surface_);
        wl_callback_add_listener(callback, &frameListener, this);
        wl_surface_commit(surface_);
        canvases_.push_back(std::move(*canvas));
        // Older buffers than the two newest are done with.
        while (canvases_.size() > 2) {
            canvases_.pop_front();
        }
        pendingReport_ = scrolled
                             ? "scrolled " + std::to_string(options_.content.offsetPx)
                             : "drawn " + std::to_string(width_) + " " + std::to_string(height_);
    }

    // What libinput reports as the axis value of one click of a real wheel.
    static constexpr double axisValuePerClick = 15.0;

    void wheel(int steps) {
        totalSteps_ += steps;
        say("wheel " + std::to_string(steps) + " total " + std::to_string(totalSteps_));
        if (page_) {
            const int maxOffset = std::max(0, page_->height() - height_);
            options_.content.offsetPx =
                std::clamp(options_.content.offsetPx + steps * options_.stepPx, 0, maxOffset);
            draw(true);
        }
    }

    static TestWindow& self(void* data) { return *static_cast<TestWindow*>(data); }

    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version) {
        TestWindow& window = self(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
            window.compositor_ = static_cast<wl_compositor*>(
                wl_registry_bind(registry, name, &wl_compositor_interface, 4));
        } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            window.shm_ =
                static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
            window.wmBase_ = static_cast<xdg_wm_base*>(
                wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(window.wmBase_, &wmBaseListener, &window);
        } else if (std::strcmp(interface, wl_seat_interface.name) == 0) {
            wl_seat* seat = static_cast<wl_seat*>(
                wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 7u)));
            wl_seat_add_listener(seat, &seatListener, &window);
        }
    }

    static const wl_registry_listener registryListener;
    static const xdg_wm_base_listener wmBaseListener;
    static const xdg_surface_listener xdgSurfaceListener;
    static const xdg_toplevel_listener toplevelListener;
    static const wl_callback_listener frameListener;
    static const wl_seat_listener seatListener;
    static const wl_pointer_listener pointerListener;

    Options options_;
    std::optional<testwin::PageModel> page_;
    wl_display* display_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    xdg_wm_base* wmBase_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    std::deque<Canvas> canvases_;
    std::string pendingReport_;
    int configuredWidth_ = 0, configuredHeight_ = 0;
    int width_ = 0, height_ = 0;
    int totalSteps_ = 0;
    // The vertical axis value of the pointer frame under way, and whether a discrete step came.
    double pendingAxis_ = 0.0;
    bool frameHadDiscrete_ = false;
    bool closed_ = false;
    bool stdinOpen_ = true;
};

const wl_registry_listener TestWindow::registryListener = {onGlobal, [](auto...) {}};

const xdg_wm_base_listener TestWindow::wmBaseListener = {
    [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }};

const xdg_surface_listener TestWindow::xdgSurfaceListener = {[](void* data, xdg_surface* surface,
                                                                std::uint32_t serial) {
    TestWindow& window = self(data);
    xdg_surface_ack_configure(surface, serial);
    const int width = window.configuredWidth_ > 0 ? window.configuredWidth_ : window.options_.width;
    const int height =
        window.configuredHeight_ > 0 ? window.configuredHeight_ : window.options_.height;
    if (width != window.width_ || height != window.height_) {
        window.width_ = width;
        window.height_ = height;
        window.draw();
    } else {
        wl_surface_commit(window.surface_);
    }
}};

const xdg_toplevel_listener TestWindow::toplevelListener = {
    [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
        self(data).configuredWidth_ = width;
        self(data).configuredHeight_ = height;
    },
    [](void* data, xdg_toplevel*) { self(data).closed_ = true; },
    [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    [](void*, xdg_toplevel*, wl_array*) {},
};

const wl_callback_listener TestWindow::frameListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
        wl_callback_destroy(callback);
        TestWindow& window = self(data);
        if (!window.pendingReport_.empty()) {
            say(window.pendingReport_);
            window.pendingReport_.clear();
        }
        if (window.options_.animate) {
            window.options_.content.rgb = (window.options_.content.rgb + 0x010203) & 0xFFFFFF;
            window.draw();
        }
    }};

const wl_seat_listener TestWindow::seatListener = {
    [](void* data, wl_seat* seat, std::uint32_t capabilities) {
        TestWindow& window = self(data);
        if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !window.pointer_) {
            window.pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(window.pointer_, &pointerListener, &window);
        }
    },
    [](void*, wl_seat*, const char*) {},
};

const wl_pointer_listener TestWindow::pointerListener = {
    [](void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    [](void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
        if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) {
            char line[64];
            std::snprintf(line, sizeof line, "axis %g", wl_fixed_to_double(value));
            say(line);
            self(data).pendingAxis_ += wl_fixed_to_double(value);
        }
    },
    [](void* data, wl_pointer*) { self(data).endPointerFrame(); },
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete) {
        if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) {
            self(data).frameHadDiscrete_ = true;
            self(data).wheel(discrete);
        }
    },
    nullptr,
};

} // namespace
} // namespace zentu::wltestwin

int main(int argc, char** argv) {
    const std::optional<zentu::wltestwin::Options> options = zentu::wltestwin::parse(argc, argv);
    if (!options) {
        std::fputs("usage: zentu-wltestwin [--app-id ID] [--title T] [--color RRGGBB] "
                   "[--quadrants] [--animate] [--size WxH] [--page HEIGHT:STEP]\n",
                   stderr);
        return 2;
    }
    return zentu::wltestwin::TestWindow(*options).run();
}
