#include "capture/x11/exclusion_painter.h"

#include "capture/x11/exclusion_plan.h"
#include "capture/x11/properties.h"
#include "capture/x11/window_tree.h"
#include "capture/x11/xcb_reply.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_set>
#include <xcb/composite.h>

namespace zentu::x11 {

namespace {

constexpr std::size_t bytesPerPixel = 4;

// A top-level window of the screen, as the server stacks it.
struct TopLevel {
    xcb_window_t window;
    Rect bounds;
    std::uint8_t depth;
};

// The viewable InputOutput children of the root, back to front, with their outer rectangles.
std::vector<TopLevel> viewableTopLevels(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<xcb_window_t> children = childrenOf(connection, root);
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (const xcb_window_t child : children) {
        attributeCookies.push_back(xcb_get_window_attributes(connection, child));
        geometryCookies.push_back(xcb_get_geometry(connection, child));
    }
    std::vector<TopLevel> result;
    for (std::size_t index = 0; index < children.size(); ++index) {
        auto attributes =
            replyOrNull(connection, xcb_get_window_attributes_reply, attributeCookies[index]);
        auto geometry = replyOrNull(connection, xcb_get_geometry_reply, geometryCookies[index]);
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        const std::int64_t border = geometry->border_width;
        result.push_back({children[index],
                          {geometry->x, geometry->y, geometry->width + 2 * border,
                           geometry->height + 2 * border},
                          geometry->depth});
    }
    return result;
}

// A pixmap this code named or was told of, freed at scope end when it owns it.
class PixmapOwner {
  public:
    PixmapOwner(xcb_connection_t* connection, xcb_pixmap_t pixmap)
        : connection_(connection), pixmap_(pixmap) {}
    PixmapOwner(const PixmapOwner&) = delete;
    PixmapOwner& operator=(const PixmapOwner&) = delete;
    ~PixmapOwner() {
        if (!xcb_connection_has_error(connection_)) {
            xcb_free_pixmap(connection_, pixmap_);
        }
    }
    xcb_pixmap_t get() const { return pixmap_; }

  private:
    xcb_connection_t* connection_;
    xcb_pixmap_t pixmap_;
};

// A GetImage sent for one part of one piece; `area` is in root coordinates.
struct PendingPart {
    Rect area;
    xcb_get_image_cookie_t cookie;
    bool blend = false;
};

xcb_get_image_cookie_t askImage(xcb_connection_t* connection, xcb_drawable_t drawable,
                                const Rect& area, std::int64_t originX, std::int64_t originY) {
    return xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
        static_cast<std::int16_t>(area.x - originX), static_cast<std::int16_t>(area.y - originY),
        static_cast<std::uint16_t>(area.width), static_cast<std::uint16_t>(area.height),
        std::numeric_limits<std::uint32_t>::max());
}

// True while a compositing manager runs on the screen: it owns the _NET_WM_CM_Sn selection.
// Only then are ARGB windows blended over what lies beneath; otherwise the server draws them
// opaque.
bool compositingManagerRuns(xcb_connection_t* connection, int screen) {
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto atom = replyOrNull(
        connection, xcb_intern_atom_reply,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.c_str()));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    auto owner = replyOrNull(connection, xcb_get_selection_owner_reply,
                             xcb_get_selection_owner(connection, atom->atom));
    return owner && owner->owner != XCB_NONE;
}

// Blends premultiplied ARGB rows over the image's rows: out = source + target * (1 - alpha).
void blendRow(std::uint8_t* target, const std::uint8_t* source, std::size_t pixels) {
    for (std::size_t pixel = 0; pixel < pixels; ++pixel, target += 4, source += 4) {
        const unsigned transparency = 255u - source[3];
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned value = source[channel] + (target[channel] * transparency + 127u) / 255u;
            target[channel] = static_cast<std::uint8_t>(std::min(value, 255u));
        }
    }
}

// Copies (or, for a translucent window, blends) the reply's rows into the image where `area`
// lies; a failed or short reply paints nothing.
void paintPart(xcb_connection_t* connection, const PendingPart& part, Image& image,
               const Rect& shown) {
    auto reply = replyOrNull(connection, xcb_get_image_reply, part.cookie);
    if (!reply || (reply->depth != 24 && reply->depth != 32)) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(part.area.width) * bytesPerPixel;
    const int length = xcb_get_image_data_length(reply.get());
    if (length < 0 || static_cast<std::size_t>(length) < rowBytes * part.area.height) {
        return;
    }
    const std::uint8_t* source = xcb_get_image_data(reply.get());
    for (std::int64_t row = 0; row < part.area.height; ++row) {
        std::uint8_t* target = image.mutableRow(static_cast<int>(part.area.y - shown.y + row)) +
                               static_cast<std::size_t>(part.area.x - shown.x) * bytesPerPixel;
        const std::uint8_t* sourceRow = source + static_cast<std::size_t>(row) * rowBytes;
        if (part.blend) {
            blendRow(target, sourceRow, static_cast<std::size_t>(part.area.width));
        } else {
            std::memcpy(target, sourceRow, rowBytes);
        }
    }
}

void fillBlack(Image& image, const Rect& shown, const Rect& area) {
    const std::size_t rowBytes = static_cast<std::size_t>(area.width) * bytesPerPixel;
    for (std::int64_t row = 0; row < area.height; ++row) {
        std::memset(image.mutableRow(static_cast<int>(area.y - shown.y + row)) +
                        static_cast<std::size_t>(area.x - shown.x) * bytesPerPixel,
                    0, rowBytes);
    }
}

// The wallpaper pixmap that desktop tools publish in _XROOTPMAP_ID, and its size.
struct RootBackground {
    xcb_pixmap_t pixmap = XCB_NONE;
    Rect bounds;
};

RootBackground rootBackground(const Connection& connection, xcb_window_t root) {
    xcb_connection_t* c = connection.get();
    if (connection.atoms().rootPixmapId == XCB_ATOM_NONE) {
        return {};
    }
    auto property = replyOrNull(
        c, xcb_get_property_reply,
        xcb_get_property(c, 0, root, connection.atoms().rootPixmapId, XCB_ATOM_PIXMAP, 0, 1));
    const std::vector<std::uint32_t> values = propertyValues(property.get(), XCB_ATOM_PIXMAP);
    if (values.empty() || values[0] == XCB_NONE) {
        return {};
    }
    // The property may name a pixmap its owner has freed since; then there is no wallpaper.
    auto geometry = replyOrNull(c, xcb_get_geometry_reply, xcb_get_geometry(c, values[0]));
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32)) {
        return {};
    }
    return {values[0], {0, 0, geometry->width, geometry->height}};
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
    xcb_flush(connection.get());
}

Status paintOverExcludedWindows(const Connection& connection, int screen, Image& image,
                                const Rect& shown,
                                const std::vector<xcb_window_t>& excludedClients) {
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = connection.screens().at(static_cast<std::size_t>(screen))->root;
    const std::vector<xcb_window_t> excludedFrames = topLevelAncestors(c, root, excludedClients);
    const std::unordered_set<xcb_window_t> excluded(excludedFrames.begin(), excludedFrames.end());
    const std::vector<TopLevel> topLevels = viewableTopLevels(c, root);
    const bool composited = compositingManagerRuns(c, screen);

    std::vector<StackedWindow> stack;
    for (const TopLevel& topLevel : topLevels) {
        stack.push_back({topLevel.bounds, excluded.contains(topLevel.window),
                         !(composited && topLevel.depth == 32)});
    }
    const std::vector<RepaintPiece> pieces = planExclusionRepaint(stack, shown);
    if (pieces.empty()) {
        return connection.alive();
    }

    const RootBackground background = rootBackground(connection, root);
    std::vector<PendingPart> backgroundParts;
    for (const RepaintPiece& piece : pieces) {
        if (background.pixmap == XCB_NONE) {
            continue;
        }
        if (const std::optional<Rect> part = intersect(piece.area, background.bounds)) {
            backgroundParts.push_back({*part, askImage(c, background.pixmap, *part, 0, 0), false});
        }
    }

    // One pixmap per window painted, named once however many pieces it shows in.
    std::map<std::size_t, std::unique_ptr<PixmapOwner>> pixmaps;
    std::vector<std::vector<PendingPart>> windowParts(pieces.size());
    if (connection.extensions().composite) {
        for (std::size_t slot = 0; slot < pieces.size(); ++slot) {
            for (const std::size_t index : pieces[slot].layers) {
                auto& owner = pixmaps[index];
                if (!owner) {
                    const xcb_pixmap_t pixmap = xcb_generate_id(c);
                    // Fails (BadMatch) for a window that is not redirected; the GetImage below
                    // then fails too, and the background shows instead.
                    xcb_composite_name_window_pixmap(c, topLevels[index].window, pixmap);
                    owner = std::make_unique<PixmapOwner>(c, pixmap);
                }
                const Rect area = *intersect(pieces[slot].area, topLevels[index].bounds);
                windowParts[slot].push_back(
                    {area,
                     askImage(c, owner->get(), area, topLevels[index].bounds.x,
                              topLevels[index].bounds.y),
                     !stack[index].opaque});
            }
        }
    }

    for (const RepaintPiece& piece : pieces) {
        fillBlack(image, shown, piece.area);
    }
    for (const PendingPart& part : backgroundParts) {
        paintPart(c, part, image, shown);
    }
    for (const auto& parts : windowParts) {
        for (const PendingPart& part : parts) {
            paintPart(c, part, image, shown);
        }
    }
    pixmaps.clear();
    xcb_flush(c);
    return connection.alive();
}

} // namespace zentu::x11
