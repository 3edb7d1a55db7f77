#include "capture/x11/shm_grabber.h"

#include "capture/image_assembler.h"
#include "capture/x11/server_grab.h"
#include "capture/x11/x11_error.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <xcb/shm.h>

namespace zentu::x11 {

namespace {

// Rows per request of a banded grab: small enough that the server soon writes into memory it has
// touched before, large enough that the round trips stay few (about eight for 1920x1080).
constexpr std::size_t bandBytes = std::size_t{1} << 20;

// X requests carry positions as 16-bit signed and sizes as 16-bit unsigned values.
bool fitsRequest(const Rect& rect) {
    return !rect.empty() && rect.x >= std::numeric_limits<std::int16_t>::min() &&
           rect.y >= std::numeric_limits<std::int16_t>::min() &&
           rect.x <= std::numeric_limits<std::int16_t>::max() &&
           rect.y <= std::numeric_limits<std::int16_t>::max() &&
           rect.width <= std::numeric_limits<std::uint16_t>::max() &&
           rect.height <= std::numeric_limits<std::uint16_t>::max();
}

Error unrequestableRectangle(const Rect& rect) {
    return x11Error("cannot grab a " + sizeText(rect.width, rect.height) + " rectangle at " +
                    std::to_string(rect.x) + "," + std::to_string(rect.y));
}

} // namespace

GrabMethod bestGrabMethod(const Extensions& extensions) {
    if (extensions.shmFd) {
        return GrabMethod::shmMemfd;
    }
    return extensions.shm ? GrabMethod::shmSystemV : GrabMethod::getImage;
}

const char* grabMethodName(GrabMethod method) {
    switch (method) {
    case GrabMethod::shmMemfd:
        return "shm-memfd";
    case GrabMethod::shmSystemV:
        return "shm-sysv";
    case GrabMethod::getImage:
        return "getimage";
    }
    return "unknown";
}

ShmGrabber::ShmGrabber(xcb_connection_t* connection, GrabMethod method)
    : connection_(connection), method_(method) {}

Result<ImageView> ShmGrabber::grab(xcb_drawable_t drawable, const Rect& rect) {
    if (!fitsRequest(rect)) {
        return unrequestableRectangle(rect);
    }
    while (method_ != GrabMethod::getImage) {
        const GrabMethod tried = method_;
        Result<ImageView> shared = grabShared(drawable, rect);
        if (shared || method_ == tried) {
            return shared;
        }
    }
    return grabPlain(drawable, rect);
}

Status ShmGrabber::ensureSegment(std::size_t bytes) {
    // The segment is kept between grabs; it is replaced when too small, or when far larger than
    // needed so one big grab does not pin its memory for the grabber's whole life. It is never
    // smaller than a band, so a small grab between the bands of large ones (a repaint's pixmap,
    // then the screen) keeps the memory the server has already touched.
    if (segment_ && segment_->size() >= bytes &&
        (segment_->size() / 4 <= bytes || segment_->size() <= bandBytes)) {
        return Done{};
    }
    segment_.reset();
    bytes = std::max(bytes, bandBytes);
    const auto kind =
        method_ == GrabMethod::shmMemfd ? ShmSegment::Kind::memfd : ShmSegment::Kind::systemV;
    Result<std::unique_ptr<ShmSegment>> created = ShmSegment::create(connection_, bytes, kind);
    if (!created) {
        return created.error();
    }
    segment_ = std::move(created.value());
    return Done{};
}

void ShmGrabber::prepare() {
    if (method_ != GrabMethod::getImage) {
        (void)ensureSegment(bandBytes);
    }
}

Result<ImageView> ShmGrabber::grabShared(xcb_drawable_t drawable, const Rect& rect) {
    const std::size_t bytes = static_cast<std::size_t>(rect.width) *
                              static_cast<std::size_t>(rect.height) * bytesPerPixel;
    if (Status ready = ensureSegment(bytes); !ready) {
        if (xcb_connection_has_error(connection_)) {
            return lostConnectionError();
        }
        // The server refused the memory (it runs on another machine, or this user may not share
        // memory with it): a System V segment may still do, and plain GetImage always works,
        // only slower.
        method_ = method_ == GrabMethod::shmMemfd ? GrabMethod::shmSystemV : GrabMethod::getImage;
        return ready.error();
    }
    const auto cookie = xcb_shm_get_image(
        connection_, drawable, static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
        static_cast<std::uint16_t>(rect.width), static_cast<std::uint16_t>(rect.height),
        std::numeric_limits<std::uint32_t>::max(), XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->id(), 0);
    Result<XcbPtr<xcb_shm_get_image_reply_t>> reply =
        fetchReply(connection_, xcb_shm_get_image_reply, cookie, "ShmGetImage");
    if (!reply) {
        return reply.error();
    }
    if ((*reply)->size < bytes || ((*reply)->depth != 24 && (*reply)->depth != 32)) {
        return x11Error("ShmGetImage returned depth " + std::to_string((*reply)->depth) + ", " +
                        std::to_string((*reply)->size) + " bytes for " +
                        sizeText(rect.width, rect.height));
    }
    return ImageView{segment_->data(), static_cast<int>(rect.width), static_cast<int>(rect.height),
                     static_cast<std::size_t>(rect.width) * bytesPerPixel};
}

Result<ImageView> ShmGrabber::grabPlain(xcb_drawable_t drawable, const Rect& rect) {
    lastPlainReply_.reset();
    const auto cookie = xcb_get_image(
        connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(rect.x),
        static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
        static_cast<std::uint16_t>(rect.height), std::numeric_limits<std::uint32_t>::max());
    Result<XcbPtr<xcb_get_image_reply_t>> reply =
        fetchReply(connection_, xcb_get_image_reply, cookie, "GetImage");
    if (!reply) {
        return reply.error();
    }
    const std::size_t bytes = static_cast<std::size_t>(rect.width) *
                              static_cast<std::size_t>(rect.height) * bytesPerPixel;
    const int length = xcb_get_image_data_length(reply->get());
    if (length < 0 || static_cast<std::size_t>(length) < bytes ||
        ((*reply)->depth != 24 && (*reply)->depth != 32)) {
        return x11Error("GetImage returned depth " + std::to_string((*reply)->depth) + ", " +
                        std::to_string(length) + " bytes for " + sizeText(rect.width, rect.height));
    }
    lastPlainReply_ = std::move(reply.value());
    return ImageView{xcb_get_image_data(lastPlainReply_.get()), static_cast<int>(rect.width),
                     static_cast<int>(rect.height),
                     static_cast<std::size_t>(rect.width) * bytesPerPixel};
}

Result<std::shared_ptr<Image>> ShmGrabber::grabImage(xcb_drawable_t drawable, const Rect& rect,
                                                     ServerHold hold) {
    ImageAssembler filler;
    if (Status grabbed = grabBands(drawable, rect, filler, hold); !grabbed) {
        return grabbed.error();
    }
    return filler.take();
}

Status ShmGrabber::grabBands(xcb_drawable_t drawable, const Rect& rect, RowSink& sink,
                             ServerHold hold) {
    if (!fitsRequest(rect)) {
        return unrequestableRectangle(rect);
    }
    const int height = static_cast<int>(rect.height);
    if (Status started = sink.begin(static_cast<int>(rect.width), height); !started) {
        return started;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * bytesPerPixel;
    // Bands of equal height (the last at most one row shorter), so no band is small enough to
    // make the grabber replace its segment.
    const int mostRows = static_cast<int>(
        std::clamp<std::size_t>(bandBytes / rowBytes, 1, static_cast<std::size_t>(height)));
    const int bands = (height + mostRows - 1) / mostRows;
    const int rowsPerBand = (height + bands - 1) / bands;
    std::optional<ServerGrab> held;
    if (rowsPerBand < height && hold == ServerHold::byGrabber) {
        held.emplace(connection_);
    }
    for (int top = 0; top < height; top += rowsPerBand) {
        const int rows = std::min(rowsPerBand, height - top);
        Result<ImageView> band = grab(drawable, Rect{rect.x, rect.y + top, rect.width, rows});
        if (!band) {
            return band.error();
        }
        if (Status taken = sink.addRows(*band); !taken) {
            return taken;
        }
    }
    return Done{};
}

} // namespace zentu::x11
