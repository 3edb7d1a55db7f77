#pragma once

// ffmpeg's own X11 grabber run beside the stream, as a reference for its CPU cost.

#include <atomic>
#include <memory>
#include <string>
#include <sys/types.h>
#include <thread>

namespace zentu::bench {

// `ffmpeg -f x11grab -framerate 60 -video_size WxH -i DISPLAY+0,0 -f rawvideo -y /dev/null`,
// with its progress read from a pipe. Stopped (SIGTERM, by pid) and reaped on destruction.
class FfmpegGrab {
  public:
    // Starts ffmpeg on the display; none when it cannot be started.
    static std::unique_ptr<FfmpegGrab> start(const std::string& display, int width, int height);
    ~FfmpegGrab();
    FfmpegGrab(const FfmpegGrab&) = delete;
    FfmpegGrab& operator=(const FfmpegGrab&) = delete;

    pid_t pid() const { return pid_; }
    // Frames ffmpeg has written so far, as its last progress report says (ten a second).
    long frames() const { return frames_.load(); }

  private:
    FfmpegGrab(pid_t pid, int progressFd);
    void readProgress();

    pid_t pid_;
    int progressFd_;
    std::atomic<long> frames_{0};
    std::thread reader_;
};

} // namespace zentu::bench
