/*
 * Lists a window's children and climbs from many windows at once to their top-level ancestors. The
 * climb goes level by level, sending the queries of a level before reading its replies, so its
 * waiting grows with the nesting depth and not with the number of windows. A failed query yields
 * an empty list or XCB_NONE.
 */
#include "capture/x11/window_tree.h"

#include "capture/x11/xcb_reply.h"

namespace zentu::x11 {

namespace {

// Window managers nest a client at most a few levels below its frame; a deeper chain is a
// broken tree, not a frame.
constexpr int maxFrameDepth = 8;

} // namespace

std::vector<xcb_window_t> childrenOf(xcb_connection_t* connection, xcb_window_t window) {
    auto reply = replyOrNull(connection, xcb_query_tree_reply, xcb_query_tree(connection, window));
    if (!reply) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    // Copied because the children lie inside the reply, which is freed on return.
    return std::vector<xcb_window_t>(children,
                                     children + xcb_query_tree_children_length(reply.get()));
}

std::vector<xcb_window_t> topLevelAncestors(xcb_connection_t* connection, xcb_window_t root,
                                            const std::vector<xcb_window_t>& windows) {
    std::vector<xcb_window_t> result(windows.size(), XCB_NONE);
    std::vector<xcb_window_t> current = windows;
    // Indices of the windows still climbing; they address both result and current.
    std::vector<std::size_t> open;
    for (std::size_t index = 0; index < windows.size(); ++index) {
        if (windows[index] != XCB_NONE && windows[index] != root) {
            open.push_back(index);
        }
    }
    for (int depth = 0; depth < maxFrameDepth && !open.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const std::size_t index : open) {
            cookies.push_back(xcb_query_tree(connection, current[index]));
        }
        std::vector<std::size_t> stillOpen;
        for (std::size_t slot = 0; slot < open.size(); ++slot) {
            const std::size_t index = open[slot];
            auto reply = replyOrNull(connection, xcb_query_tree_reply, cookies[slot]);
            // Skipping the window drops it from the next round and leaves its result at XCB_NONE.
            // A window without a parent is itself a root.
            if (!reply || reply->root != root || reply->parent == XCB_NONE) {
                continue;
            }
            if (reply->parent == root) {
                // Takes the window just queried, not its parent. For client 30 in frame 20 under
                // root 1, the first round moves current to 20 and the second finds parent 1 and
                // stores 20.
                result[index] = current[index];
            } else {
                current[index] = reply->parent;
                stillOpen.push_back(index);
            }
        }
        open = std::move(stillOpen);
    }
    return result;
}

} // namespace zentu::x11
