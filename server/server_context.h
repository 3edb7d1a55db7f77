#pragma once

#include "capture/diagnostics.h"
#include "capture/display_screenshot.h"
#include "capture/platform.h"
#include "protocol/reply_writer.h"
#include "protocol/task_runner.h"
#include "server/scroll_capture_job.h"
#include "stream/encoded_frame_cache.h"
#include "stream/scroll_analysis_state.h"
#include "stream/stream_slots.h"

#include <memory>

namespace zentu {

// The encoders the frame commands use; tests swap in failing ones.
struct FrameEncoders {
    ImageEncoder png;
    ImageEncoder jpeg;
    // The real PNG encoder and TurboJPEG at quality 0.88.
    static FrameEncoders standard();
    // The encoder of a format.
    const ImageEncoder& of(FrameFormat format) const {
        return format == FrameFormat::jpeg ? jpeg : png;
    }
};

// How long commands wait: for a frame (short when the store already holds one, long while a
// stream may still be starting), between polls, and for a stream to confirm its stop, by what asked
// for the stop. Tests and fuzzing shorten them.
struct WaitLimits {
    double frameBudgetWithFrameSeconds = 0.3;
    double frameBudgetWithoutFrameSeconds = 4.0;
    double framePollSeconds = 0.01;
    double stopCommandSeconds = 3.0;
    double stopBeforeStartSeconds = 2.0;
    double stopBeforeCaptureSeconds = 1.0;
};

// Everything a server command handler works with.
struct ServerContext {
    Platform& platform;
    ReplyWriter& replies;
    DiagnosticSink& log;
    StreamSlots& slots;
    TaskRunner& tasks;
    ScrollAnalysisState& analysis;
    FrameEncoders encoders;
    WaitLimits limits = {};
    EncodedFrameCache frameCache = {};
    // The scrolling capture started by scrollcapturestart, running or ended and not yet taken.
    std::unique_ptr<ScrollCaptureJob> scrollCaptureJob = {};
};

} // namespace zentu
