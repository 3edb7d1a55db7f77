#pragma once

#include "capture/diagnostics.h"
#include "capture/image.h"
#include "capture/platform.h"
#include "scrolling/scroll_capture.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace zentu {

// What a scrolling capture running on its own thread has done so far.
struct ScrollJobStatus {
    bool ended = false;
    ScrollProgress progress;
    // Once ended: how (the capture's reason), or why it failed.
    std::optional<analysis::StopReason> stoppedBecause;
    std::optional<std::string> error;
};

// One scrolling capture that runs on a thread of its own while the command loop goes on: the
// loop asks for its progress, asks it to stop (it then ends before its next wheel turn with what
// it verified), and takes its PNG once it has ended. The destructor stops it and waits for its
// thread.
class ScrollCaptureJob {
  public:
    // Starts the capture of the request.
    ScrollCaptureJob(Platform& platform, DiagnosticSink& log, const ScrollCaptureRequest& request);
    ~ScrollCaptureJob();
    ScrollCaptureJob(const ScrollCaptureJob&) = delete;
    ScrollCaptureJob& operator=(const ScrollCaptureJob&) = delete;

    // The progress so far.
    ScrollJobStatus status() const;
    // A copy of the newest stitched rows (at most previewRows of them), none before the first
    // stitched turn.
    ImageRef preview() const;
    // Asks the capture to end before its next turn.
    void requestStop() { thread_.request_stop(); }
    // Waits until the capture has ended and gives its page or why there is none; once.
    Result<ScrolledPage> takeResult();

    // The most rows a preview holds.
    static constexpr int previewRows = 240;

  private:
    void run(Platform& platform, DiagnosticSink& log, const ScrollCaptureRequest& request,
             std::stop_token stop);
    void keepProgress(const ScrollProgress& progress);

    mutable std::mutex mutex_;
    std::condition_variable endedChanged_;
    ScrollProgress progress_;
    ImageRef preview_;
    std::optional<Result<ScrolledPage>> result_;
    bool resultTaken_ = false;
    // Last, so that it is stopped and joined before the members it uses go.
    std::jthread thread_;
};

} // namespace zentu
