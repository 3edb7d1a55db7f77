#include "capture/wayland/wlroots/sway_tree.h"

#include "capture/wayland/wayland_error.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace zentu::wayland {

namespace {

using Json = nlohmann::json;

std::string stringMember(const Json& node, const char* key) {
    const auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A whole number of the layout; 0 when it is missing or beyond 32 bits (no layout has such
// coordinates, and converting them would overflow).
std::int32_t intMember(const Json& node, const char* key) {
    const auto found = node.find(key);
    if (found == node.end() || !found->is_number()) {
        return 0;
    }
    const double value = found->get<double>();
    const bool fits = value >= std::numeric_limits<std::int32_t>::min() &&
                      value <= std::numeric_limits<std::int32_t>::max();
    return fits ? static_cast<std::int32_t>(value) : 0;
}

const Json& arrayMember(const Json& node, const char* key) {
    static const Json empty = Json::array();
    const auto found = node.find(key);
    return found != node.end() && found->is_array() ? *found : empty;
}

bool isWindow(const Json& node) {
    return node.contains("pid") && arrayMember(node, "nodes").empty() &&
           arrayMember(node, "floating_nodes").empty();
}

// The children of a node ordered by its focus list (most recently focused first); children the
// list leaves out follow in tree order. Each child comes once, even when the list names it twice.
std::vector<const Json*> inFocusOrder(const Json& children, const Json& focus) {
    std::vector<const Json*> ordered;
    for (const Json& id : focus) {
        for (const Json& child : children) {
            // A child that is no object has no id (and value() would throw on it).
            if (child.is_object() && child.value("id", Json()) == id &&
                std::find(ordered.begin(), ordered.end(), &child) == ordered.end()) {
                ordered.push_back(&child);
            }
        }
    }
    for (const Json& child : children) {
        if (std::find(ordered.begin(), ordered.end(), &child) == ordered.end()) {
            ordered.push_back(&child);
        }
    }
    return ordered;
}

void collect(const Json& node, bool visible, std::vector<SwayWindow>& out) {
    if (isWindow(node)) {
        SwayWindow window;
        window.appId = stringMember(node, "app_id");
        if (window.appId.empty()) {
            window.appId = stringMember(node.value("window_properties", Json::object()), "class");
        }
        window.title = stringMember(node, "name");
        const Json rect = node.value("rect", Json::object());
        window.x = intMember(rect, "x");
        window.y = intMember(rect, "y");
        window.width = intMember(rect, "width");
        window.height = intMember(rect, "height");
        window.visible = visible;
        window.conId = intMember(node, "id");
        out.push_back(std::move(window));
        return;
    }
    // Floating windows lie above the tiled ones; the last in the list is on top.
    const Json& floating = arrayMember(node, "floating_nodes");
    for (auto child = floating.rbegin(); child != floating.rend(); ++child) {
        collect(*child, visible, out);
    }
    for (const Json* child : inFocusOrder(arrayMember(node, "nodes"), arrayMember(node, "focus"))) {
        collect(*child, visible, out);
    }
}

} // namespace

Result<std::vector<SwayWindow>> parseSwayTree(std::string_view json) {
    const Json root = Json::parse(json, nullptr, false);
    if (!root.is_object() || !root.contains("nodes")) {
        return waylandError("sway's IPC answered get_tree with something other than a tree");
    }
    std::vector<SwayWindow> shown;
    std::vector<SwayWindow> hidden;
    for (const Json* output :
         inFocusOrder(arrayMember(root, "nodes"), arrayMember(root, "focus"))) {
        // The scratchpad lives on a pseudo-output; it is never on screen.
        const std::string current = stringMember(*output, "current_workspace");
        for (const Json& workspace : arrayMember(*output, "nodes")) {
            const bool visible = !current.empty() && stringMember(workspace, "name") == current;
            collect(workspace, visible, visible ? shown : hidden);
        }
    }
    shown.insert(shown.end(), std::make_move_iterator(hidden.begin()),
                 std::make_move_iterator(hidden.end()));
    return shown;
}

} // namespace zentu::wayland
