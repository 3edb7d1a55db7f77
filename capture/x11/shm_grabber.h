#pragma once

// The grab primitive: one rectangle of a drawable (a root window, a window pixmap) as BGRX rows,
// through MIT-SHM where the server allows it. A live stream owns one grabber on its own
// connection and capture thread; the still screenshot owns another.
//
//   ShmGrabber grabber(connection, bestGrabMethod(extensions));
//   Result<ImageView> rows = grabber.grab(root, Rect{x, y, width, height});
//
// The connection must have passed the pixel format check (capture/x11/pixel_format.h). A
// grabber is used by one thread at a time and must be destroyed before its connection.

#include "capture/common/rect.h"
#include "capture/image.h"
#include "capture/result.h"
#include "capture/row_sink.h"
#include "capture/x11/connection.h"
#include "capture/x11/shm_segment.h"
#include "capture/x11/xcb_reply.h"

#include <memory>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace zentu::x11 {

// How a grabber moves pixels from the server.
enum class GrabMethod {
    shmMemfd,   // MIT-SHM 1.2 with a memfd segment
    shmSystemV, // MIT-SHM with a private System V segment
    getImage,   // core GetImage: the pixels travel through the socket
};

// The fastest method the server's extensions allow.
GrabMethod bestGrabMethod(const Extensions& extensions);

// Short name of a method, for benchmarks and logs.
const char* grabMethodName(GrabMethod method);

// Who holds the server while a rectangle is grabbed in several bands.
enum class ServerHold {
    // The grabber holds it for the bands of one rectangle.
    byGrabber,
    // The caller already holds it (a ServerGrab of its own, over several grabs): the grabber
    // neither takes it nor lets it go.
    byCaller,
};

// Grabs rectangles of drawables into memory it keeps between calls.
class ShmGrabber {
  public:
    ShmGrabber(xcb_connection_t* connection, GrabMethod method);

    // The pixels of `rect` (drawable coordinates; it must lie inside the drawable, which must be
    // viewable if it is a window) as a view into the grabber's memory, valid until the next grab
    // or the grabber's end. One round trip.
    Result<ImageView> grab(xcb_drawable_t drawable, const Rect& rect);

    // The same pixels as a new image of their own (Image::allocateOnce). A rectangle larger than
    // a band is grabbed band by band through the grabber's small segment, with the server held
    // so the bands show one moment: the server then writes into memory it has already touched,
    // where a whole frame of fresh shared memory would cost it a page fault per 4 KiB.
    Result<std::shared_ptr<Image>> grabImage(xcb_drawable_t drawable, const Rect& rect,
                                             ServerHold hold = ServerHold::byGrabber);

    // The same pixels handed to `sink` band by band as they are grabbed (begin, then one call
    // per band, top to bottom), with no copy of the whole rectangle; the server is held the
    // same way, and a sink's error stops the grab and comes back as it is. Through shared
    // memory, the server copies the next band while the sink works on one (two halves of the
    // segment in turn), so a band's memory is the sink's until its call returns, as promised.
    Status grabBands(xcb_drawable_t drawable, const Rect& rect, RowSink& sink,
                     ServerHold hold = ServerHold::byGrabber);

    // Makes the shared-memory segment of a pair of bands ready ahead of the first grab, so that
    // making it (client-side work and its attach) overlaps what the server is still busy with. A
    // failure is left for the grab itself to meet and fall back from.
    void prepare();

    // The method the next grab uses: a shared-memory method falls back to GetImage for good
    // when the server cannot attach the memory (a server on another machine cannot).
    GrabMethod method() const { return method_; }

  private:
    Result<ImageView> grabShared(xcb_drawable_t drawable, const Rect& rect);
    Result<ImageView> grabPlain(xcb_drawable_t drawable, const Rect& rect);
    Status ensureSegment(std::size_t bytes);
    xcb_shm_get_image_cookie_t requestShared(xcb_drawable_t drawable, const Rect& rect,
                                             std::size_t offset);
    Result<ImageView> awaitShared(xcb_shm_get_image_cookie_t cookie, const Rect& rect,
                                  std::size_t offset);
    Status grabBandsOverlapped(xcb_drawable_t drawable, const Rect& rect, int rowsPerBand,
                               int bands, RowSink& sink);

    xcb_connection_t* connection_;
    GrabMethod method_;
    std::unique_ptr<ShmSegment> segment_;
    XcbPtr<xcb_get_image_reply_t> lastPlainReply_;
};

} // namespace zentu::x11
