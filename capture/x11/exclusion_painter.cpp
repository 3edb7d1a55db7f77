#include "capture/x11/exclusion_painter.h"

#include "capture/x11/exclusion_plan.h"

#include <algorithm>
#include <cstdlib>
#include <xcb/composite.h>

namespace zentu::x11 {

namespace {

std::int16_t coordinate(std::int64_t value) {
    return static_cast<std::int16_t>(value);
}

std::uint16_t extent(std::int64_t value) {
    return static_cast<std::uint16_t>(value);
}

} // namespace

void redirectTopLevelWindows(const Connection& connection) {
    if (!connection.extensions().composite) {
        return;
    }
    for (xcb_screen_t* screen : connection.screens()) {
        // Automatic redirection may be asked by any number of clients, alongside a compositing
        // manager's manual one, so this cannot fail on a composited desktop.
        xcb_composite_redirect_subwindows(connection.get(), screen->root,
                                          XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    }
    // One round trip, so the redirect is in force when this returns: drawing that another client
    // sends afterwards into a covered window is then kept in the window's pixmap, not lost.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()),
                                        nullptr));
}

ExclusionPainter::ExclusionPainter(const Connection& connection, int screen)
    : connection_(connection), c_(connection.get()), screenNumber_(screen),
      screen_(*connection.screens().at(static_cast<std::size_t>(screen))),
      formats_(RenderFormats::query(connection.get())) {}

void ExclusionPainter::readScene(const std::vector<xcb_window_t>& excludedClients) {
    // A window pixmap is the window's storage only until the window is resized or mapped
    // again, so the pixmaps are named afresh for every scene.
    windowSources_.clear();
    backgroundPicture_ = {};
    scene_ = readExclusionScene(connection_, screenNumber_, excludedClients);
}

GrabSource ExclusionPainter::compose(const Rect& shown) {
    const std::vector<RepaintPiece> pieces =
        planExclusionRepaint(scene_.stack, shown, shadowBandOf(scene_));
    if (pieces.empty()) {
        return {screen_.root, shown};
    }
    prepareCanvas(shown);
    copyScreen(shown);
    paintPieces(pieces, shown);
    return {canvas_.get(), {0, 0, shown.width, shown.height}};
}

std::optional<Repaint> ExclusionPainter::composeRepaint(const Rect& shown,
                                                        const std::vector<Rect>& blank) {
    const std::vector<RepaintPiece> pieces =
        planExclusionRepaint(scene_.stack, shown, shadowBandOf(scene_));
    if (pieces.empty()) {
        return std::nullopt;
    }
    Repaint repaint{XCB_NONE, pieces.front().area, {}};
    for (const RepaintPiece& piece : pieces) {
        repaint.bounds = enclosing(repaint.bounds, piece.area);
        repaint.pieces.push_back(piece.area);
    }
    prepareCanvas(repaint.bounds);
    paintPieces(pieces, repaint.bounds);
    paintBlank(blank, repaint.bounds);
    repaint.drawable = canvas_.get();
    return repaint;
}

std::vector<xcb_window_t> ExclusionPainter::sourceWindows(const Rect& shown) const {
    std::vector<bool> painted(scene_.windows.size(), false);
    for (const RepaintPiece& piece :
         planExclusionRepaint(scene_.stack, shown, shadowBandOf(scene_))) {
        for (const std::size_t index : piece.layers) {
            painted[index] = true;
        }
    }
    std::vector<xcb_window_t> windows;
    for (std::size_t index = 0; index < painted.size(); ++index) {
        if (painted[index]) {
            windows.push_back(scene_.windows[index].window);
        }
    }
    return windows;
}

std::vector<ShownPart>
ExclusionPainter::shownParts(const Rect& shown, const std::vector<xcb_window_t>& windows) const {
    std::map<std::size_t, ShownPart> parts;
    for (const RepaintPiece& piece :
         planExclusionRepaint(scene_.stack, shown, shadowBandOf(scene_))) {
        for (std::size_t layer = 0; layer < piece.layers.size(); ++layer) {
            const std::size_t index = piece.layers[layer];
            const TopLevelWindow& window = scene_.windows[index];
            if (std::find(windows.begin(), windows.end(), window.window) == windows.end()) {
                continue;
            }
            std::vector<Rect> visible{*intersect(piece.area, window.bounds)};
            for (std::size_t above = layer + 1; above < piece.layers.size(); ++above) {
                if (scene_.stack[piece.layers[above]].opaque) {
                    visible = subtract(visible, scene_.windows[piece.layers[above]].bounds);
                }
            }
            ShownPart& part =
                parts.try_emplace(index, ShownPart{window.window, window.bounds, window.border, {}})
                    .first->second;
            part.areas.insert(part.areas.end(), visible.begin(), visible.end());
        }
    }
    std::vector<ShownPart> result;
    for (auto& [index, part] : parts) {
        if (!part.areas.empty()) {
            result.push_back(std::move(part));
        }
    }
    return result;
}

// Paints each piece whole (background, then its layers) at its place relative to `origin`.
void ExclusionPainter::paintPieces(const std::vector<RepaintPiece>& pieces, const Rect& origin) {
    for (const RepaintPiece& piece : pieces) {
        paintBackground(piece.area, origin);
        for (const std::size_t index : piece.layers) {
            paintWindow(index, piece.area, origin);
        }
    }
}

void ExclusionPainter::paintBlank(const std::vector<Rect>& blank, const Rect& origin) {
    for (const Rect& area : blank) {
        const std::optional<Rect> part = intersect(area, origin);
        if (!part) {
            continue;
        }
        const xcb_rectangle_t black{coordinate(part->x - origin.x), coordinate(part->y - origin.y),
                                    extent(part->width), extent(part->height)};
        xcb_poly_fill_rectangle(c_, canvas_.get(), canvasGc_.get(), 1, &black);
    }
}

void ExclusionPainter::prepareCanvas(const Rect& shown) {
    if (canvas_ && canvasWidth_ == shown.width && canvasHeight_ == shown.height) {
        return;
    }
    canvasPicture_ = {};
    canvasGc_ = {};
    const xcb_pixmap_t pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen_.root_depth, pixmap, screen_.root, extent(shown.width),
                      extent(shown.height));
    canvas_ = OwnedPixmap(c_, pixmap);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    // The value list follows the order of the mask bits.
    const std::uint32_t values[] = {screen_.black_pixel, XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
    xcb_create_gc(c_, gc, pixmap,
                  XCB_GC_FOREGROUND | XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES, values);
    canvasGc_ = OwnedGc(c_, gc);
    canvasWidth_ = shown.width;
    canvasHeight_ = shown.height;
}

// The screen as it shows, the root's children included: what is not repainted stays as grabbed.
void ExclusionPainter::copyScreen(const Rect& shown) {
    copyArea(screen_.root, shown, 0, 0, shown);
}

// Black, then the wallpaper where it reaches: X offers no way to read the root window's own
// background, so what desktop tools publish is the best knowledge of it.
void ExclusionPainter::paintBackground(const Rect& area, const Rect& shown) {
    const xcb_rectangle_t black{coordinate(area.x - shown.x), coordinate(area.y - shown.y),
                                extent(area.width), extent(area.height)};
    xcb_poly_fill_rectangle(c_, canvas_.get(), canvasGc_.get(), 1, &black);
    const RootBackground& background = scene_.background;
    const std::optional<Rect> part =
        background.pixmap == XCB_NONE ? std::nullopt : intersect(area, background.bounds);
    if (!part) {
        return;
    }
    if (background.depth == screen_.root_depth) {
        copyArea(background.pixmap, *part, 0, 0, shown);
        return;
    }
    if (!backgroundPicture_ && formats_) {
        backgroundPicture_ = createPicture(background.pixmap, formats_->forDepth(background.depth));
    }
    if (backgroundPicture_) {
        composite(XCB_RENDER_PICT_OP_SRC, backgroundPicture_.get(), *part, 0, 0, shown);
    }
}

// One kept window's part of `area`: copied where it hides what lies beneath, blended where a
// compositing manager blends it. A window of another depth than the root's needs RENDER for
// either; without it the window is left out of the repaint.
void ExclusionPainter::paintWindow(std::size_t index, const Rect& area, const Rect& shown) {
    if (!connection_.extensions().composite) {
        return;
    }
    const TopLevelWindow& window = scene_.windows[index];
    const Rect part = *intersect(area, window.bounds);
    const bool blended = !scene_.stack[index].opaque;
    WindowSource& source = windowSource(index);
    if (!blended && window.depth == screen_.root_depth) {
        copyArea(source.pixmap.get(), part, window.bounds.x, window.bounds.y, shown);
        return;
    }
    if (!source.picture && formats_) {
        source.picture = createPicture(source.pixmap.get(), formats_->forVisual(window.visual));
    }
    if (source.picture) {
        composite(blended ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC, source.picture.get(),
                  part, window.bounds.x, window.bounds.y, shown);
    }
}

// Copies `area` (root coordinates) of a drawable whose origin lies at (originX, originY) of the
// root into the canvas.
void ExclusionPainter::copyArea(xcb_drawable_t source, const Rect& area, std::int64_t originX,
                                std::int64_t originY, const Rect& shown) {
    xcb_copy_area(c_, source, canvas_.get(), canvasGc_.get(), coordinate(area.x - originX),
                  coordinate(area.y - originY), coordinate(area.x - shown.x),
                  coordinate(area.y - shown.y), extent(area.width), extent(area.height));
}

void ExclusionPainter::composite(std::uint8_t op, xcb_render_picture_t source, const Rect& area,
                                 std::int64_t originX, std::int64_t originY, const Rect& shown) {
    const xcb_render_picture_t target = canvasPicture();
    if (target == XCB_NONE) {
        return;
    }
    xcb_render_composite(c_, op, source, XCB_NONE, target, coordinate(area.x - originX),
                         coordinate(area.y - originY), 0, 0, coordinate(area.x - shown.x),
                         coordinate(area.y - shown.y), extent(area.width), extent(area.height));
}

ExclusionPainter::WindowSource& ExclusionPainter::windowSource(std::size_t index) {
    auto [found, added] = windowSources_.try_emplace(index);
    if (added) {
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        // Fails (BadMatch) for a window that is not redirected; the copies from it then fail
        // too, and what lies beneath it shows instead.
        xcb_composite_name_window_pixmap(c_, scene_.windows[index].window, pixmap);
        found->second.pixmap = OwnedPixmap(c_, pixmap);
    }
    return found->second;
}

xcb_render_picture_t ExclusionPainter::canvasPicture() {
    if (!canvasPicture_ && formats_) {
        canvasPicture_ = createPicture(canvas_.get(), formats_->forVisual(screen_.root_visual));
    }
    return canvasPicture_.get();
}

OwnedPicture ExclusionPainter::createPicture(xcb_drawable_t drawable,
                                             std::optional<xcb_render_pictformat_t> format) {
    if (!format) {
        return {};
    }
    const xcb_render_picture_t picture = xcb_generate_id(c_);
    xcb_render_create_picture(c_, picture, drawable, *format, 0, nullptr);
    return OwnedPicture(c_, picture);
}

} // namespace zentu::x11
