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
// touched before, large enough that the requests stay few (about sixteen for 1920x1080). The
// round trips overlap the sink's work on the band before, so they cost little.
constexpr std::size_t bandBytes = std::size_t{1} << 19;

// A banded grab alternates between two bands' worth of the segment.
constexpr std::size_t bandPairBytes = 2 * bandBytes;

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
    // smaller than a pair of bands, so a small grab between the bands of large ones (a repaint's
    // pixmap, then the screen) keeps the memory the server has already touched.
    if (segment_ && segment_->size() >= bytes &&
        (segment_->size() / 4 <= bytes || segment_->size() <= bandPairBytes)) {
        return Done{};
    }
    segment_.reset();
    bytes = std::max(bytes, bandPairBytes);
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
        (void)ensureSegment(bandPairBytes);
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
    return awaitShared(requestShared(drawable, rect, 0), rect, 0);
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

namespace {

// How a rectangle is cut into bands of equal height (the last at most one band's rows shorter).
struct BandCut {
    int rowsPerBand = 0;
    int bands = 0;
};

BandCut cutIntoBands(const Rect& rect) {
    const int height = static_cast<int>(rect.height);
    const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * bytesPerPixel;
    const int mostRows = static_cast<int>(
        std::clamp<std::size_t>(bandBytes / rowBytes, 1, static_cast<std::size_t>(height)));
    const int bands = (height + mostRows - 1) / mostRows;
    return BandCut{(height + bands - 1) / bands, bands};
}

Rect bandOf(const Rect& rect, const BandCut& cut, int band) {
    const int top = band * cut.rowsPerBand;
    return Rect{rect.x, rect.y + top, rect.width,
                std::min<std::int64_t>(cut.rowsPerBand, rect.height - top)};
}

} // namespace

Status ShmGrabber::grabBands(xcb_drawable_t drawable, const Rect& rect, RowSink& sink,
                             ServerHold hold) {
    if (!fitsRequest(rect)) {
        return unrequestableRectangle(rect);
    }
    if (Status started = sink.begin(static_cast<int>(rect.width), static_cast<int>(rect.height));
        !started) {
        return started;
    }
    const BandCut cut = cutIntoBands(rect);
    std::optional<ServerGrab> held;
    if (cut.bands > 1 && hold == ServerHold::byGrabber) {
        held.emplace(connection_);
    }
    if (cut.bands > 1 && method_ != GrabMethod::getImage && ensureSegment(bandPairBytes)) {
        return grabBandsOverlapped(drawable, rect, cut.rowsPerBand, cut.bands, sink);
    }
    for (int band = 0; band < cut.bands; ++band) {
        Result<ImageView> rows = grab(drawable, bandOf(rect, cut, band));
        if (!rows) {
            return rows.error();
        }
        if (Status taken = sink.addRows(*rows); !taken) {
            return taken;
        }
    }
    return Done{};
}

xcb_shm_get_image_cookie_t ShmGrabber::requestShared(xcb_drawable_t drawable, const Rect& rect,
                                                     std::size_t offset) {
    return xcb_shm_get_image(
        connection_, drawable, static_cast<std::int16_t>(rect.x), static_cast<std::int16_t>(rect.y),
        static_cast<std::uint16_t>(rect.width), static_cast<std::uint16_t>(rect.height),
        std::numeric_limits<std::uint32_t>::max(), XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->id(),
        static_cast<std::uint32_t>(offset));
}

Result<ImageView> ShmGrabber::awaitShared(xcb_shm_get_image_cookie_t cookie, const Rect& rect,
                                          std::size_t offset) {
    const std::size_t bytes = static_cast<std::size_t>(rect.width) *
                              static_cast<std::size_t>(rect.height) * bytesPerPixel;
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
    return ImageView{segment_->data() + offset, static_cast<int>(rect.width),
                     static_cast<int>(rect.height),
                     static_cast<std::size_t>(rect.width) * bytesPerPixel};
}

Status ShmGrabber::grabBandsOverlapped(xcb_drawable_t drawable, const Rect& rect, int rowsPerBand,
                                       int bands, RowSink& sink) {
    // Two halves of the segment take turns: the server copies the next band into one while the
    // sink works on the band in the other, so neither waits for the other but at the first band.
    const BandCut cut{rowsPerBand, bands};
    const auto offsetOf = [](int band) { return static_cast<std::size_t>(band % 2) * bandBytes; };
    xcb_shm_get_image_cookie_t next = requestShared(drawable, bandOf(rect, cut, 0), 0);
    for (int band = 0; band < bands; ++band) {
        const xcb_shm_get_image_cookie_t current = next;
        if (band + 1 < bands) {
            next = requestShared(drawable, bandOf(rect, cut, band + 1), offsetOf(band + 1));
        }
        Result<ImageView> rows = awaitShared(current, bandOf(rect, cut, band), offsetOf(band));
        // The band is in the segment, which is this grabber's scratch until the call returns.
        Status taken = rows ? sink.addWritableRows(segment_->data() + offsetOf(band), *rows)
                            : Status(rows.error());
        if (!taken) {
            if (band + 1 < bands) {
                xcb_discard_reply(connection_, next.sequence);
            }
            return taken;
        }
    }
    return Done{};
}

} // namespace zentu::x11
