#pragma once

#include "server/server_context.h"

#include <optional>
#include <string>
#include <string_view>

namespace zentu {

// A frame taken from the store together with its encoding.
struct EncodedFrame {
    ImageRef image;
    EncodedImage bytes;
};

// The outcome of a wait: the frame, or whether a frame store was installed when time ran out.
struct FrameWaitResult {
    std::optional<EncodedFrame> frame;
    bool streamInstalled = false;
};

// Polls the running stream's frame store until its newest frame encodes, or the budget runs
// out. The slot and the frame are read anew on every attempt, so a store installed by a start
// still under way, and frames stored meanwhile, are picked up.
FrameWaitResult waitForEncodedFrame(const StreamSlots& slots, FrameFormat format,
                                    const FrameEncoders& encoders, const WaitLimits& limits,
                                    EncodedFrameCache& cache);

// The error message when no frame came in time: "<command>: timeout (stream=true|false)".
std::string frameTimeoutMessage(std::string_view command, bool streamInstalled);

// True when the word after the command asks for JPEG ("jpeg", lower case, exactly).
bool wantsJpeg(const std::vector<std::string>& tokens);

// The format a frame command asks for: JPEG when wantsJpeg, else PNG.
FrameFormat requestedFormat(const std::vector<std::string>& tokens);

} // namespace zentu
