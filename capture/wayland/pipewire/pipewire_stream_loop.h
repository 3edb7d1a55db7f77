#pragma once

// The capture thread's work for a live stream of a screen cast read over PipeWire (the portal's
// and KWin's alike): the monitor's frames come from its PipeWire consumer; each new one has the
// stream's rectangle cut out and scaled to the output size, at most one per minimum frame interval.
// A still screen sends nothing, and the frame handed out last stays the stream's answer.

#include "capture/common/stream_state.h"
#include "capture/common/wake_signal.h"
#include "capture/result.h"
#include "capture/wayland/pipewire/pipewire_consumer.h"

#include <chrono>
#include <optional>
#include <stop_token>

namespace zentu::pipewire {

// Hands out frames until a stop is requested or the consumer's stream ends. Settles the stream's
// start (first frame out within `firstFrameTimeout`, or the error); gives the error that ended a
// running stream. Waits for frames on the consumer's mailbox and between frames on `wake`, so a
// stop ends either wait at once.
std::optional<Error> runPipeWireStreamLoop(const std::stop_token& stop, StreamState& state,
                                           const WakeSignal& wake, const PipeWireConsumer& consumer,
                                           std::chrono::milliseconds firstFrameTimeout);

} // namespace zentu::pipewire
