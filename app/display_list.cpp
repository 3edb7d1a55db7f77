/*
 * Answers a display-list request by asking the source for its content and writing the displays out
 * as JSON. The content is asked for first, so a failed query logs its reason and writes nothing to
 * the output.
 */
#include "app/display_list.h"

#include "capture/fd_write.h"

#include <nlohmann/json.hpp>

namespace zentu {

std::string displayListJson(const std::vector<Display>& displays) {
    // The ordered type keeps the keys as they are inserted; the plain json type would sort them by
    // name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Display& display : displays) {
        list.push_back({{"id", display.id},
                        {"name", display.name},
                        {"x", display.x},
                        {"y", display.y},
                        {"w", display.width},
                        {"h", display.height},
                        {"primary", display.primary},
                        {"scale", display.scale},
                        {"uiScale", display.interfaceScale},
                        {"pw", pixelWidthOf(display)},
                        {"ph", pixelHeightOf(display)},
                        {"screen", display.screen}});
    }
    // Indent -1 keeps the dump on one line, and the replace handler substitutes invalid UTF-8 in a
    // name, where the default handler would throw.
    return list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int printDisplayList(ScreenSource& source, int outputFd, DiagnosticSink& log) {
    ContentReply reply = source.shareableContent();
    if (!reply.content) {
        log.line(reply.failure().localizedDescription());
        return 1;
    }
    return writeAll(outputFd, displayListJson(reply.content->displays) + "\n") ? 0 : 1;
}

} // namespace zentu
