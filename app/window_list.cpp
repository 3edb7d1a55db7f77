#include "app/window_list.h"

#include "capture/fd_write.h"

#include <nlohmann/json.hpp>

namespace zentu {
namespace {

bool qualifies(const WindowListEntry& entry) {
    if (!entry.bounds) {
        return false;
    }
    if (!entry.layer || !isApplicationLayer(*entry.layer)) {
        return false;
    }
    if (entry.bounds->width.value_or(0) <= 100 || entry.bounds->height.value_or(0) <= 100) {
        return false;
    }
    const std::string owner = entry.ownerName.value_or("");
    return !owner.empty() && owner != "Zentu" && owner != "Electron";
}

} // namespace

std::string windowListJson(const std::vector<WindowListEntry>& entries) {
    // ordered_json keeps the members in the order written.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const WindowListEntry& entry : entries) {
        if (!qualifies(entry)) {
            continue;
        }
        nlohmann::ordered_json window = {{"name", *entry.ownerName},
                                         {"title", entry.title.value_or("")},
                                         {"x", entry.bounds->x.value_or(0)},
                                         {"y", entry.bounds->y.value_or(0)},
                                         {"w", entry.bounds->width.value_or(0)},
                                         {"h", entry.bounds->height.value_or(0)}};
        // A string on every platform, as some compositors' ids are no numbers.
        if (entry.id) {
            window["id"] = *entry.id;
        }
        list.push_back(std::move(window));
    }
    // Bytes that are not UTF-8 (a title set by a careless client) become U+FFFD instead of
    // costing the whole list; with this handler the dump cannot fail.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void printWindowList(ScreenSource& source, int outputFd) {
    writeAll(outputFd, windowListJson(source.onScreenWindowList()) + "\n");
}

} // namespace zentu
