#include "capture/x11/exclusion_scene.h"

#include "capture/x11/properties.h"
#include "capture/x11/window_tree.h"
#include "capture/x11/xcb_reply.h"

#include <string>
#include <unordered_set>

namespace zentu::x11 {

namespace {

// The viewable InputOutput children of the root, back to front.
std::vector<TopLevelWindow> viewableTopLevels(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<xcb_window_t> children = childrenOf(connection, root);
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (const xcb_window_t child : children) {
        attributeCookies.push_back(xcb_get_window_attributes(connection, child));
        geometryCookies.push_back(xcb_get_geometry(connection, child));
    }
    std::vector<TopLevelWindow> result;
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
                          geometry->depth,
                          attributes->visual,
                          border});
    }
    return result;
}

// True while a compositing manager runs on the screen: it owns the _NET_WM_CM_Sn selection.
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
    return {values[0], {0, 0, geometry->width, geometry->height}, geometry->depth};
}

} // namespace

ExclusionScene readExclusionScene(const Connection& connection, int screen,
                                  const std::vector<xcb_window_t>& excludedClients) {
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = connection.screens().at(static_cast<std::size_t>(screen))->root;
    const std::vector<xcb_window_t> excludedFrames = topLevelAncestors(c, root, excludedClients);
    const std::unordered_set<xcb_window_t> excluded(excludedFrames.begin(), excludedFrames.end());

    ExclusionScene scene;
    scene.windows = viewableTopLevels(c, root);
    scene.composited = compositingManagerRuns(c, screen);
    scene.background = rootBackground(connection, root);
    for (const TopLevelWindow& window : scene.windows) {
        // Only under a compositing manager are ARGB windows blended over what lies beneath them;
        // otherwise the server draws their pixels as they are.
        scene.stack.push_back({window.bounds, excluded.contains(window.window),
                               !(scene.composited && window.depth == 32)});
    }
    return scene;
}

std::int64_t shadowBandOf(const ExclusionScene& scene) {
    return scene.composited ? compositorShadowBand : 0;
}

} // namespace zentu::x11
