#include "capture/x11/exclusion_scene.h"

#include "capture/x11/properties.h"
#include "capture/x11/window_tree.h"
#include "capture/x11/xcb_reply.h"

#include <optional>
#include <string>
#include <unordered_set>

namespace zentu::x11 {

namespace {

// The first request of each part of the scene, all sent before any reply is awaited.
struct FirstRequests {
    xcb_query_tree_cookie_t tree;
    xcb_intern_atom_cookie_t managerSelection;
    std::optional<xcb_get_property_cookie_t> wallpaper;
};

// The requests that follow from the first replies, sent together too.
struct SecondRequests {
    std::vector<xcb_window_t> children;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    std::optional<xcb_get_selection_owner_cookie_t> manager;
    xcb_pixmap_t wallpaper = XCB_NONE;
    std::optional<xcb_get_geometry_cookie_t> wallpaperGeometry;
};

FirstRequests askFirst(const Connection& connection, int screen, xcb_window_t root) {
    xcb_connection_t* c = connection.get();
    // A compositing manager owns the _NET_WM_CM_Sn selection.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    FirstRequests first{
        xcb_query_tree(c, root),
        xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
        {}};
    if (connection.atoms().rootPixmapId != XCB_ATOM_NONE) {
        first.wallpaper =
            xcb_get_property(c, 0, root, connection.atoms().rootPixmapId, XCB_ATOM_PIXMAP, 0, 1);
    }
    return first;
}

SecondRequests askSecond(xcb_connection_t* c, const FirstRequests& first) {
    SecondRequests second;
    if (auto tree = replyOrNull(c, xcb_query_tree_reply, first.tree)) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        second.children.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    for (const xcb_window_t child : second.children) {
        second.attributes.push_back(xcb_get_window_attributes(c, child));
        second.geometries.push_back(xcb_get_geometry(c, child));
    }
    auto atom = replyOrNull(c, xcb_intern_atom_reply, first.managerSelection);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        second.manager = xcb_get_selection_owner(c, atom->atom);
    }
    if (first.wallpaper) {
        auto property = replyOrNull(c, xcb_get_property_reply, *first.wallpaper);
        const std::vector<std::uint32_t> values = propertyValues(property.get(), XCB_ATOM_PIXMAP);
        if (!values.empty() && values[0] != XCB_NONE) {
            second.wallpaper = values[0];
            second.wallpaperGeometry = xcb_get_geometry(c, values[0]);
        }
    }
    return second;
}

// The viewable InputOutput children of the root, back to front.
std::vector<TopLevelWindow> viewableTopLevels(xcb_connection_t* c, const SecondRequests& second) {
    std::vector<TopLevelWindow> result;
    for (std::size_t index = 0; index < second.children.size(); ++index) {
        auto attributes = replyOrNull(c, xcb_get_window_attributes_reply, second.attributes[index]);
        auto geometry = replyOrNull(c, xcb_get_geometry_reply, second.geometries[index]);
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        const std::int64_t border = geometry->border_width;
        result.push_back({second.children[index],
                          {geometry->x, geometry->y, geometry->width + 2 * border,
                           geometry->height + 2 * border},
                          geometry->depth,
                          attributes->visual,
                          border});
    }
    return result;
}

bool compositingManagerRuns(xcb_connection_t* c, const SecondRequests& second) {
    if (!second.manager) {
        return false;
    }
    auto owner = replyOrNull(c, xcb_get_selection_owner_reply, *second.manager);
    return owner && owner->owner != XCB_NONE;
}

RootBackground rootBackground(xcb_connection_t* c, const SecondRequests& second) {
    if (!second.wallpaperGeometry) {
        return {};
    }
    // The property may name a pixmap its owner has freed since; then there is no wallpaper.
    auto geometry = replyOrNull(c, xcb_get_geometry_reply, *second.wallpaperGeometry);
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32)) {
        return {};
    }
    return {second.wallpaper, {0, 0, geometry->width, geometry->height}, geometry->depth};
}

} // namespace

ExclusionScene readExclusionScene(const Connection& connection, int screen,
                                  const std::vector<xcb_window_t>& excludedClients) {
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = connection.screens().at(static_cast<std::size_t>(screen))->root;
    // The scene's first requests are in flight while the left-out windows' frames are found.
    const FirstRequests first = askFirst(connection, screen, root);
    const std::vector<xcb_window_t> excludedFrames = topLevelAncestors(c, root, excludedClients);
    const std::unordered_set<xcb_window_t> excluded(excludedFrames.begin(), excludedFrames.end());
    const SecondRequests second = askSecond(c, first);

    ExclusionScene scene;
    scene.windows = viewableTopLevels(c, second);
    scene.composited = compositingManagerRuns(c, second);
    scene.background = rootBackground(c, second);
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
