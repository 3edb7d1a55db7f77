#pragma once

#include "scrolling/scroll_capture.h"
#include "server/server_context.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentu {

// The arguments of "scrollcapturestart <display> <x> <y> <w> <h> [maxsteps=N] [mode=wheel|follow]",
// or none when one of the first five is missing or does not parse, or an option is unknown or
// malformed. Without maxsteps the turns are not limited: the height limit (maxRows in the
// progress) bounds the page. mode=follow turns nothing: the capture watches until it is stopped.
std::optional<ScrollCaptureRequest> parseScrollCaptureStart(const std::vector<std::string>& tokens);

// "scrollcapturestart": starts a scrolling capture on its own thread and answers ok at once (a
// running stream is stopped first); an error reply while one is already running.
void handleScrollCaptureStart(ServerContext& context, const std::vector<std::string>& tokens);

// "scrollcapturestatus [preview]": the running (or ended) capture's progress as one line of JSON,
// or with "preview" a PNG of the newest stitched rows carrying that JSON in a text chunk.
void handleScrollCaptureStatus(ServerContext& context, const std::vector<std::string>& tokens);

// "scrollcapturestop": ends the capture before its next turn and answers with the PNG of what it
// verified (its record says stoppedByHost unless it had ended by itself already).
void handleScrollCaptureStop(ServerContext& context, const std::vector<std::string>& tokens);

// "scrollcapturewait": waits until the capture ends by itself and answers with its PNG.
void handleScrollCaptureWait(ServerContext& context, const std::vector<std::string>& tokens);

// Ends a running scrolling capture and drops its result, saying why on standard error: another
// command needs the display (a stream start, a capture) or the input ended. Nothing when none runs.
void endScrollCaptureSession(ServerContext& context, std::string_view why);

} // namespace zentu
