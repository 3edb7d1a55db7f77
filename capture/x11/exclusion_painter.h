#pragma once

// Leaves windows out of a grab: the parts where they show, and the band around them where a
// compositing manager draws their shadows, are repainted with what lies beneath them.
//
// What lies beneath a window is not on the screen, so it comes from Composite: once a window is
// redirected, the server keeps its whole content in a pixmap of its own, covered parts included.
// A redirect only holds what was drawn after it was set, so redirectTopLevelWindows() is called
// early (the first content query), not at the moment of a capture.
//
// The repaint runs in the server: the screen's rectangle is copied into a pixmap of the
// painter's, the pieces are painted there from the wallpaper and the window pixmaps, and the
// caller grabs that pixmap instead of the root. No pixel of the sources travels to this process.
//
//   ExclusionPainter painter(connection, screen);
//   painter.readScene(excludedClients);
//   const GrabSource source = painter.compose(shown);
//   grabber.grab(source.drawable, source.area);

#include "capture/common/rect.h"
#include "capture/x11/connection.h"
#include "capture/x11/exclusion_plan.h"
#include "capture/x11/exclusion_scene.h"
#include "capture/x11/render_formats.h"
#include "capture/x11/server_resource.h"

#include <map>
#include <optional>
#include <vector>
#include <xcb/render.h>
#include <xcb/xcb.h>

namespace zentu::x11 {

// Asks the server to keep the content of every top-level window of every screen, present and
// future, in window pixmaps. Automatic redirection: the server still draws the windows on the
// screen itself, so nothing changes for the user; the cost is one pixmap per window. The redirect
// ends when the connection closes. No round trip.
void redirectTopLevelWindows(const Connection& connection);

// Where the pixels of a capture are to be grabbed: a drawable and a rectangle of it.
struct GrabSource {
    xcb_drawable_t drawable = XCB_NONE;
    Rect area;
};

using OwnedPicture = ServerResource<xcb_render_free_picture>;

// Where a repaint of left-out windows was painted: pixel (0, 0) of the drawable shows root pixel
// (bounds.x, bounds.y); only the pieces (root coordinates, inside bounds) were painted.
struct Repaint {
    xcb_drawable_t drawable = XCB_NONE;
    Rect bounds;
    std::vector<Rect> pieces;
};

// Where a window a repaint paints from shows in it: what its pixmap must hold.
struct ShownPart {
    xcb_window_t window = XCB_NONE;
    Rect bounds;             // the window's, border included, root coordinates
    std::int64_t border = 0; // its border's width
    std::vector<Rect> areas; // root coordinates, disjoint
};

// Repaints left-out windows of one screen, frame after frame. Used by one thread at a time;
// destroyed before its connection.
class ExclusionPainter {
  public:
    ExclusionPainter(const Connection& connection, int screen);

    // Reads which windows lie where, leaving out `excludedClients` (client windows or frames): a
    // few round trips. Call it again after windows were mapped, unmapped, moved, resized or
    // restacked; compose() paints from the scene read last.
    void readScene(const std::vector<xcb_window_t>& excludedClients);

    // Composes `shown` (a rectangle of the root) with every visible part of a left-out window
    // repainted: the root background (the _XROOTPMAP_ID pixmap, else black), then the kept
    // windows beneath from their Composite pixmaps, and under a compositing manager the ARGB
    // windows above blended over that, as the manager shows them; under a compositing manager
    // the band of compositorShadowBand pixels around each left-out window too. A window whose
    // pixmap cannot be had leaves what lies beneath it showing; never a pixel of a left-out
    // window remains. Sends requests without waiting for any reply. Returns the painter's pixmap,
    // or the root itself where no left-out window comes near `shown`.
    GrabSource compose(const Rect& shown);

    // The repaint alone, for a caller that grabs the screen itself: the pieces of `shown` where
    // left-out windows (and their shadow bands) show, each painted as compose() paints it, in a
    // pixmap that covers only the pieces' bounding box. None where no left-out window comes near
    // `shown`. Sends requests without waiting for any reply; costs the server what the pieces
    // cover, not the whole screen.
    // `blank` (root coordinates) is painted black over the pieces: parts whose true content is
    // not to be had.
    std::optional<Repaint> composeRepaint(const Rect& shown, const std::vector<Rect>& blank = {});

    // The windows a repaint of `shown` paints from (those beneath or blended over the pieces),
    // back to front: the ones whose contents the server must keep for it.
    std::vector<xcb_window_t> sourceWindows(const Rect& shown) const;

    // Where each window of sourceWindows(shown) shows in the repaint (not hidden by an opaque
    // window above it), for those of `windows` only.
    std::vector<ShownPart> shownParts(const Rect& shown,
                                      const std::vector<xcb_window_t>& windows) const;

    // True when the scene read last has a compositing manager, which keeps every window's
    // content itself.
    bool composited() const { return scene_.composited; }

  private:
    // A kept window's Composite pixmap, named once per scene, and its RENDER picture.
    struct WindowSource {
        OwnedPixmap pixmap;
        OwnedPicture picture;
    };

    void prepareCanvas(const Rect& shown);
    void copyScreen(const Rect& shown);
    void paintPieces(const std::vector<RepaintPiece>& pieces, const Rect& origin);
    void paintBlank(const std::vector<Rect>& blank, const Rect& origin);
    void paintBackground(const Rect& area, const Rect& shown);
    void paintWindow(std::size_t index, const Rect& area, const Rect& shown);
    void copyArea(xcb_drawable_t source, const Rect& area, std::int64_t sourceX,
                  std::int64_t sourceY, const Rect& shown);
    void composite(std::uint8_t op, xcb_render_picture_t source, const Rect& area,
                   std::int64_t sourceX, std::int64_t sourceY, const Rect& shown);
    WindowSource& windowSource(std::size_t index);
    xcb_render_picture_t canvasPicture();
    OwnedPicture createPicture(xcb_drawable_t drawable, std::optional<xcb_render_pictformat_t>);

    const Connection& connection_;
    xcb_connection_t* c_;
    int screenNumber_;
    const xcb_screen_t& screen_;
    std::optional<RenderFormats> formats_;
    ExclusionScene scene_;
    std::map<std::size_t, WindowSource> windowSources_;
    OwnedPicture backgroundPicture_;
    // The pixmap the repaint is composed in, of the root's depth and the size last shown, and
    // the graphics context that copies into it (including the root's children, no exposures).
    OwnedPixmap canvas_;
    OwnedGc canvasGc_;
    OwnedPicture canvasPicture_;
    std::int64_t canvasWidth_ = 0;
    std::int64_t canvasHeight_ = 0;
};

} // namespace zentu::x11
