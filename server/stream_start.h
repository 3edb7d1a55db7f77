#pragma once

#include "server/server_context.h"

#include <functional>
#include <string>
#include <vector>

namespace zentu {

// The arguments of "streamstart <displayId> <x> <y> <w> <h> <width> <height>".
struct StreamStartRequest {
    std::uint32_t displayId = 0;
    double x = 0, y = 0, w = 0, h = 0;
    std::int64_t width = 0, height = 0;
};

// The request in a token list (command word first), or none when a token is missing or does not
// parse. Tokens after the eighth are ignored.
std::optional<StreamStartRequest> parseStreamStart(const std::vector<std::string>& tokens);

// Opens the stream of `settings` with a fresh frame store, installs it in the slots and says
// "stream started (W×H)"; else hands the reason to `fail`.
void installStream(Platform& platform, DiagnosticSink& log, StreamSlots& slots,
                   const StreamSettings& settings, const std::function<void(const Error&)>& fail);

// What every stream start command does once its arguments are good: resets the scroll analysis,
// stops a running stream (at most 2 s), answers ok and leaves `start` to a task.
void acceptStreamStart(ServerContext& context, std::function<void()> start);

// "streamstart": checks the arguments, resets the scroll analysis, stops a running stream (at
// most 2 s), answers ok and leaves the start to a task that fills the slots once frames flow.
void handleStreamStart(ServerContext& context, const std::vector<std::string>& tokens);

// The start task's work: content, display, exclusions, stream, output, start, installation.
// Reports failures on standard error only, as the command was answered already.
void startStream(Platform& platform, DiagnosticSink& log, StreamSlots& slots,
                 const StreamStartRequest& request);

} // namespace zentu
