#pragma once

#include "scrolling/scroll_capture.h"
#include "server/server_context.h"

#include <optional>
#include <string>
#include <vector>

namespace zentu {

// The arguments of "scrollcapture <display> <x> <y> <w> <h> [maxsteps]", or none when one of the
// first five is missing or does not parse. A maxsteps that is missing, does not parse or is below
// 1 means the default.
std::optional<ScrollCaptureRequest> parseScrollCapture(const std::vector<std::string>& tokens);

// The arguments of "windowscrollcapture <id> [maxsteps] [native|layout]", or none when the id is
// missing or a further argument is neither; maxsteps below 1 means the default.
std::optional<ScrollCaptureRequest>
parseWindowScrollCapture(const std::vector<std::string>& tokens);

// "scrollcapture": stops a running stream, scrolls the rectangle to the end of its content and
// answers with the stitched PNG, or with an error reply and the reason on standard error.
void handleScrollCapture(ServerContext& context, const std::vector<std::string>& tokens);

// "windowscrollcapture": the same for the window the window list names so, through the window's
// own pixels.
void handleWindowScrollCapture(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
