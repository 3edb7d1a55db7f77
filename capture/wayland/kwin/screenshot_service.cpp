/*
 * Takes pictures of a screen, an area or a window by calling KWin over the session bus. The public
 * capture methods differ only in the method name and leading arguments; capture() does the rest in
 * a fixed order. It makes a pipe, sends the write end with the call, reads the picture's layout
 * from the reply, and then reads the pixels from the pipe. The calls block the calling thread
 * until the picture is whole or a step fails.
 */
#include "capture/wayland/kwin/screenshot_service.h"

#include "capture/common/file_descriptor.h"
#include "capture/common/interruptible_wait.h"
#include "capture/wayland/dbus/bus_error.h"
#include "capture/wayland/dbus/session_bus.h"
#include "capture/wayland/dbus/vardict.h"
#include "capture/wayland/kwin/authorisation.h"
#include "capture/wayland/kwin/raw_frame.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace zentu::kwin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kwinService = "org.kde.KWin";
constexpr const char* screenshotPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* screenshotInterface = "org.kde.KWin.ScreenShot2";
// KWin answers once it has the picture and writes it from a thread of its own; either taking
// longer than this means KWin is stuck.
constexpr std::uint64_t callTimeoutMicroseconds = 10'000'000;
// This limit starts after the reply has come, so it adds to the call's own 10 s: one capture can
// block for about 20 s at worst.
constexpr std::chrono::seconds pipeTimeout{10};

Error kwinError(std::string text, ErrorKind kind = ErrorKind::failed) {
    return Error{"KWin", -1, std::move(text), kind};
}

// Fills `bytes` from the pipe before the deadline; false with the reason otherwise.
Status readExactly(int fd, std::uint8_t* bytes, std::size_t count, Clock::time_point deadline) {
    // A pipe hands over only what it holds at the moment, so a picture takes many reads: 1920 x
    // 1080 pixels of 4 bytes are 8294400 bytes, far more than a pipe usually buffers.
    std::size_t done = 0;
    while (done < count) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, pollMillisecondsUntil(deadline));
        // A signal is no failure. The wait is worked out again from the deadline, so repeated
        // signals do not stretch it.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the deadline passed; other poll errors are reported with the same text.
        if (ready <= 0) {
            return kwinError("KWin did not write the whole screenshot in time");
        }
        const ssize_t got = ::read(fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return kwinError(std::string("cannot read the screenshot from KWin: ") +
                             std::strerror(errno));
        }
        // End of file comes only when no write end is left open, which is why capture() closes its
        // own before reading.
        if (got == 0) {
            return kwinError("KWin's screenshot ended early");
        }
        done += static_cast<std::size_t>(got);
    }
    return Done{};
}

// The options every capture takes (the outputs' own pixels, no pointer) and the window options
// of a window capture: its frame when asked, never its shadow, which is no pixel of the window.
dbus::Options captureOptions(std::optional<bool> windowDecoration) {
    dbus::Options options = {{"native-resolution", true}, {"include-cursor", false}};
    // An unset value and false differ: unset sends no window options at all, while false asks for
    // a window without its frame.
    if (windowDecoration) {
        options.push_back({"include-decoration", *windowDecoration});
        options.push_back({"include-shadow", false});
    }
    return options;
}

// Reads the reply's a{sv}: the picture's size, stride and format.
Result<RawFrameLayout> readLayout(sd_bus_message* reply) {
    RawFrameLayout layout;
    std::string type;
    // sd-bus returns a negative number for an error, zero at the end of the array and a positive
    // number for an entry entered. The one `result` thus ends the loop in both cases and still
    // tells them apart afterwards.
    int result = sd_bus_message_enter_container(reply, 'a', "{sv}");
    while (result > 0 && (result = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
        const char* key = nullptr;
        result = sd_bus_message_read(reply, "s", &key);
        if (result < 0) {
            break;
        }
        const std::string_view name(key);
        std::uint32_t number = 0;
        const char* text = nullptr;
        if (name == "width" || name == "height" || name == "stride" || name == "format") {
            // The read names the type expected inside the variant, so a value of another type
            // gives an error and not a misread number.
            result = sd_bus_message_read(reply, "v", "u", &number);
            if (name == "width") {
                layout.width = number;
            } else if (name == "height") {
                layout.height = number;
            } else if (name == "stride") {
                layout.strideBytes = number;
            } else {
                layout.qtFormat = number;
            }
        } else if (name == "type") {
            result = sd_bus_message_read(reply, "v", "s", &text);
            type = text != nullptr ? text : "";
        } else {
            // Unknown entries must be stepped over, or the entry could not be closed and the next
            // one not reached.
            result = sd_bus_message_skip(reply, "v");
        }
        // Leaving the entry is skipped after an error, so that the first error is the one
        // reported.
        if (result >= 0) {
            result = sd_bus_message_exit_container(reply);
        }
    }
    if (result < 0) {
        return dbus::errnoError("cannot read KWin's screenshot reply", result);
    }
    // A reply without a type is taken as raw. A missing size, stride or format stays 0 here and is
    // left for checkRawFrame to judge.
    if (!type.empty() && type != "raw") {
        return kwinError("KWin sent a screenshot of type \"" + type +
                         "\", which this program cannot read");
    }
    return layout;
}

// The picture KWin writes into the pipe, in the layout its reply gave, as a BGRX image.
Result<ImageRef> readPicture(int fd, const RawFrameLayout& layout) {
    // This has to come first: the narrowing to int, the allocation and the row arithmetic below
    // all use numbers taken straight from the reply.
    const Result<ChannelOrder> order = checkRawFrame(layout);
    if (!order) {
        return order.error();
    }
    const int width = static_cast<int>(layout.width);
    const int height = static_cast<int>(layout.height);
    std::shared_ptr<Image> image = Image::allocateOnce(width, height);
    if (!image) {
        return kwinError("cannot hold a screenshot of " + sizeText(width, height));
    }
    // One deadline covers the whole picture, so a slow writer cannot gain a fresh 10 s with each
    // row.
    const Clock::time_point deadline = Clock::now() + pipeTimeout;
    const auto stride = static_cast<std::size_t>(layout.strideBytes);
    // Both conditions are needed: the bytes must already be in BGRX order, and the rows must be
    // equally long. A 1920 pixel row of 7680 bytes on both sides can be read in one go.
    if (*order == ChannelOrder::bgra && stride == image->strideBytes()) {
        // The picture's rows are the image's rows: read them in place.
        if (Status read = readExactly(fd, image->mutablePixels(),
                                      stride * static_cast<std::size_t>(height), deadline);
            !read) {
            return read.error();
        }
        return ImageRef(std::move(image));
    }
    // The buffer holds a full stride, padding included, so the next read starts at the next row.
    // With a width of 1366 and a stride of 5504, 5464 bytes are pixels and the other 40 are read
    // but not converted.
    std::vector<std::uint8_t> row(stride);
    for (int y = 0; y < height; ++y) {
        if (Status read = readExactly(fd, row.data(), stride, deadline); !read) {
            return read.error();
        }
        convertRow(*order, row.data(), image->mutableRow(y), width);
    }
    return ImageRef(std::move(image));
}

} // namespace

// Only the bus is opened here. Whether KWin lets this program take screenshots shows at the first
// capture.
Result<std::unique_ptr<ScreenshotService>> ScreenshotService::connect() {
    Result<dbus::BusPtr> bus = dbus::openSessionBus("KWin's screenshots");
    if (!bus) {
        return bus.error();
    }
    return std::unique_ptr<ScreenshotService>(new ScreenshotService(std::move(bus.value())));
}

Result<ImageRef> ScreenshotService::captureScreen(const std::string& outputName) {
    return capture("CaptureScreen", [&](sd_bus_message* message) {
        return sd_bus_message_append(message, "s", outputName.c_str());
    });
}

Result<ImageRef> ScreenshotService::captureArea(const Rect& area) {
    return capture("CaptureArea", [&](sd_bus_message* message) {
        // The function is variadic, so each argument must have exactly the type its letter names:
        // signed 32-bit for the position, which may be negative, and unsigned 32-bit for the size.
        // The casts also drop any fraction.
        return sd_bus_message_append(
            message, "iiuu", static_cast<std::int32_t>(area.x), static_cast<std::int32_t>(area.y),
            static_cast<std::uint32_t>(area.width), static_cast<std::uint32_t>(area.height));
    });
}

Result<ImageRef> ScreenshotService::captureWindow(const std::string& uuid, bool withFrame) {
    // Passing `withFrame` sets the optional even when it is false, so the window options are sent
    // for window captures and for no others.
    return capture(
        "CaptureWindow",
        [&](sd_bus_message* message) { return sd_bus_message_append(message, "s", uuid.c_str()); },
        withFrame);
}

Result<dbus::MessagePtr>
ScreenshotService::buildCall(const char* method, const std::function<int(sd_bus_message*)>& leading,
                             std::optional<bool> windowDecoration, int pictureFd) const {
    // The arguments are appended in the order of the method's signature: its own leading ones, the
    // options, then the descriptor. Each step runs only if the one before succeeded, so `result`
    // keeps the first error.
    sd_bus_message* raw = nullptr;
    int result = sd_bus_message_new_method_call(bus_.get(), &raw, kwinService, screenshotPath,
                                                screenshotInterface, method);
    // Taking ownership at once frees the message on every return path.
    dbus::MessagePtr call(raw);
    if (result >= 0) {
        result = leading(call.get());
    }
    if (result >= 0) {
        result = dbus::appendOptions(call.get(), captureOptions(windowDecoration));
    }
    if (result >= 0) {
        // The message carries a copy of the descriptor.
        result = sd_bus_message_append(call.get(), "h", pictureFd);
    }
    if (result < 0) {
        return dbus::errnoError(std::string("cannot build KWin's ") + method, result);
    }
    return call;
}

Result<dbus::MessagePtr> ScreenshotService::callKWin(const std::string& what,
                                                     sd_bus_message* call) const {
    dbus::BusError error;
    sd_bus_message* answer = nullptr;
    const int result = sd_bus_call(bus_.get(), call, callTimeoutMicroseconds, error.get(), &answer);
    dbus::MessagePtr reply(answer);
    if (result < 0) {
        // The refusal is known by its D-Bus error name and gets a kind of its own, so callers can
        // tell a missing permission from a capture that failed; its text says how to grant it.
        if (error.isSet() && std::string_view(error.name()) == notAuthorisedError) {
            return kwinError("KWin has not authorised this program to take screenshots: " +
                                 howToAuthorise(ownExecutable()),
                             ErrorKind::notGranted);
        }
        return dbus::busCallError(what, result, error);
    }
    return reply;
}

Result<ImageRef> ScreenshotService::capture(const char* method,
                                            const std::function<int(sd_bus_message*)>& leading,
                                            std::optional<bool> windowDecoration) {
    const std::string what = std::string("KWin's ") + method;
    Pipe pipe = Pipe::create();
    if (!pipe.readEnd.valid()) {
        return kwinError(what + ": cannot make a pipe: " + std::strerror(errno));
    }
    Result<dbus::MessagePtr> call =
        buildCall(method, leading, windowDecoration, pipe.writeEnd.get());
    if (!call) {
        return call.error();
    }
    // KWin gets its own copy with the call; ours must go for the read to see the picture's end.
    pipe.writeEnd.reset();
    // The reply must be read before the pipe, because only it tells how many bytes make a row and
    // in which order the channels lie.
    Result<dbus::MessagePtr> reply = callKWin(what, call->get());
    if (!reply) {
        return reply.error();
    }
    Result<RawFrameLayout> layout = readLayout(reply->get());
    if (!layout) {
        return layout.error();
    }
    return readPicture(pipe.readEnd.get(), *layout);
}

} // namespace zentu::kwin
