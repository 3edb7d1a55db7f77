#pragma once

#include "server/server_context.h"

#include <string>
#include <string_view>
#include <vector>

namespace zentu {

// What server mode runs on: the platform, the descriptors of the command and reply streams, the
// diagnostics and the scroll analysis state that outlives the run.
struct ServerEnvironment {
    Platform& platform;
    int inputFd = 0;
    int outputFd = 1;
    DiagnosticSink& log;
    ScrollAnalysisState& analysis;
    FrameEncoders encoders = FrameEncoders::standard();
    WaitLimits limits = {};
};

// The first words that name a command; any other first word is a capture request.
std::vector<std::string_view> commandWords();

// Runs one handler for a split, non-empty command line, chosen by its first word.
void dispatchCommand(ServerContext& context, const std::vector<std::string>& tokens);

// Server mode: reads command lines until end of input and answers each with one reply frame.
// It also ends when a reply cannot be written because the host closed its end of the pipe.
void runServer(ServerEnvironment& environment);

} // namespace zentu
