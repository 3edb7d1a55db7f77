// CPU of a Wayland live stream on the compositor WAYLAND_DISPLAY names: streams a rectangle of
// the first display for some seconds and prints the frames delivered, the CPU time the process
// used (every thread) and the CPU per frame. bench_wayland.sh runs it beside an idle and an
// animating window.
//   bench_wayland_stream SECONDS X Y W H

#include "bench/stream/cpu_usage.h"
#include "capture/diagnostics.h"
#include "capture/wayland/wayland_platform.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Counts frames; keeps none.
class FrameCounter final : public zentu::StreamOutput {
  public:
    void didOutputFrame(zentu::ImageRef) override { ++frames; }
    void didStopWithError(const zentu::Error& error) override {
        std::fprintf(stderr, "stream ended: %s\n", error.localizedDescription().c_str());
    }
    std::atomic<long> frames{0};
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: bench_wayland_stream SECONDS X Y W H\n", stderr);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    zentu::FdDiagnostics log(2);
    std::unique_ptr<zentu::wayland::Connection> connection =
        zentu::wayland::connectToNamedCompositor(log);
    if (!connection) {
        std::fputs("no Wayland compositor\n", stderr);
        return 1;
    }
    const auto platform = zentu::wayland::makeWaylandPlatform(std::move(connection), log);
    const zentu::ContentReply content = platform->shareableContent();
    if (!content.content || content.content->displays.empty()) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    zentu::StreamSettings settings;
    settings.display = content.content->displays.front();
    settings.sourceX = std::atof(argv[2]);
    settings.sourceY = std::atof(argv[3]);
    settings.sourceWidth = std::atof(argv[4]);
    settings.sourceHeight = std::atof(argv[5]);
    settings.width = static_cast<std::int64_t>(settings.sourceWidth);
    settings.height = static_cast<std::int64_t>(settings.sourceHeight);
    const auto counter = std::make_shared<FrameCounter>();
    auto stream = platform->createStream(settings, counter);
    if (!stream || !(*stream)->addOutput(counter) || (*stream)->startCapture()) {
        std::fputs("the stream did not start\n", stderr);
        return 1;
    }
    // The first frame and the start are not what is measured.
    std::this_thread::sleep_for(std::chrono::milliseconds{500});
    const long framesBefore = counter->frames;
    const double cpuBefore = zentu::bench::processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long frames = counter->frames - framesBefore;
    const double cpu = zentu::bench::processCpuSeconds() - cpuBefore;
    (*stream)->stopCapture(nullptr);
    std::printf("%.0f %ld %.1f %.2f %.3f\n", seconds, frames, frames / seconds, cpu * 1000,
                frames > 0 ? cpu * 1000 / static_cast<double>(frames) : 0.0);
    return 0;
}
