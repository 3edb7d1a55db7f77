#pragma once

#include "capture/diagnostics.h"
#include "capture/display_screenshot.h"
#include "capture/image_converter.h"
#include "capture/platform.h"
#include "server/reply_writer.h"
#include "server/task_runner.h"
#include "stream/scroll_analysis_state.h"
#include "stream/stream_slots.h"

namespace zentu {

// The encoders the frame commands use; tests swap in failing ones.
struct FrameEncoders {
    ImageEncoder png;
    ImageEncoder jpeg;
    // The real PNG encoder and TurboJPEG at quality 0.88.
    static FrameEncoders standard();
};

// Everything a server command handler works with.
struct ServerContext {
    Platform& platform;
    const ImageConverter& converter;
    ReplyWriter& replies;
    DiagnosticSink& log;
    StreamSlots& slots;
    TaskRunner& tasks;
    ScrollAnalysisState& analysis;
    FrameEncoders encoders;
};

} // namespace zentu
