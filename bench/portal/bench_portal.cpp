// Still capture through the desktop portal on a private headless mutter, process start to PNG
// written: zentu-capture's single shot and portal_shot (the portal path alone) against a script
// making the same portal calls and a GStreamer pipewiresrc ! pngenc pipeline, all restoring their
// grant from a token; then capture requests to a running server. Then the stream consumer's CPU
// while the screen is still and per frame while it changes. Prints markdown.
//   bench_portal [runs] [WIDTHxHEIGHT]

#include "capture/wayland/portal/portal_capture.h"
#include "tests/gnome/gnome_session.h"
#include "tests/gnome/mutter_remote.h"
#include "tests/support/reply_frames.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using namespace zentu;
using namespace zentu::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double processMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Runs argv to its end; its wall time in milliseconds, or a negative value when it failed.
double timedRun(const std::vector<std::string>& argv) {
    ProcessOptions options;
    options.argv = argv;
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    const Clock::time_point start = Clock::now();
    Process process(options);
    const std::optional<ExitStatus> status = process.waitExit(60000ms);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!status || *status != exitCode(0)) {
        std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), process.stderrSoFar().c_str());
        return -1;
    }
    return ms;
}

// Runs argv once while the share dialog is answered, so later runs restore from their token.
bool grantOnce(const std::vector<std::string>& argv, int width, int height) {
    MutterRemote remote;
    ShareDialog dialog(remote, width, height);
    auto answering = std::async(std::launch::async, [&] { return dialog.shareMonitor(); });
    const double ms = timedRun(argv);
    return answering.get() && ms >= 0;
}

// Capture requests of the main display to one running server, which restores the grant from the
// token on the first; the wall time of each request, or none when one failed.
std::optional<std::vector<double>> timedCaptureRequests(const std::string& binary, int count) {
    ProcessOptions options;
    options.argv = {binary, "--server"};
    options.stdinMode = StreamMode::pipe;
    Process server(options);
    std::vector<double> times;
    for (int request = 0; request < count; ++request) {
        const Clock::time_point start = Clock::now();
        const std::optional<std::string> reply = sendCommand(server, "0", 30000ms);
        if (!reply || reply->size() < 8 || reply->compare(1, 3, "PNG") != 0) {
            std::fprintf(stderr, "capture request failed: %s\n", server.stderrSoFar().c_str());
            return std::nullopt;
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return times;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 9;
    int width = 1920;
    int height = 1080;
    if (argc > 2) {
        std::sscanf(argv[2], "%dx%d", &width, &height);
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string script = std::string(ZENTU_SOURCE_DIR) + "/bench/portal/gst_portal_shot.py";
    GnomeSession desktop(width, height);
    const std::string tokens = desktop.tokenDirectory();
    const std::string gstToken = tokens + "-gst-token";
    const std::string output = tokens + "-shot.png";
    const std::vector<std::string> ours = {self + "/portal_shot", tokens, std::to_string(width),
                                           std::to_string(height), output};
    const std::vector<std::string> gst = {"/usr/bin/python3", script, gstToken, output};
    // The binary finds the token portal_shot saved in the same place (XDG_STATE_HOME).
    const std::vector<std::string> binary = {ZENTU_CAPTURE_BINARY};
    if (!grantOnce(ours, width, height) || !grantOnce(gst, width, height)) {
        std::fprintf(stderr, "the first grant failed\n");
        return 1;
    }

    // Alternating, so both see the same load on a shared machine.
    std::vector<double> binaryMs, oursMs, gstMs;
    for (int run = 0; run < runs; ++run) {
        binaryMs.push_back(timedRun(binary));
        oursMs.push_back(timedRun(ours));
        gstMs.push_back(timedRun(gst));
    }
    const auto failed = [](const std::vector<double>& v) {
        return std::any_of(v.begin(), v.end(), [](double ms) { return ms < 0; });
    };
    if (failed(binaryMs) || failed(oursMs) || failed(gstMs)) {
        return 1;
    }
    const std::optional<std::vector<double>> requests =
        timedCaptureRequests(ZENTU_CAPTURE_BINARY, runs + 1);
    if (!requests) {
        return 1;
    }
    std::printf("Still capture %dx%d, token restored, process start to PNG written, median of %d "
                "(min..max):\n\n",
                width, height, runs);
    std::printf("| tool | median ms | min ms | max ms |\n|---|---|---|---|\n");
    auto row = [](const char* name, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("| %s | %.0f | %.0f | %.0f |\n", name, median(v), v.front(), v.back());
    };
    row("zentu-capture single shot (PNG on standard output)", binaryMs);
    row("portal_shot (the portal path alone)", oursMs);
    row("portal calls + gst-launch pipewiresrc ! pngenc", gstMs);
    std::printf("\nratio gst / zentu-capture single shot (medians): %.1fx\n",
                median(gstMs) / median(binaryMs));
    std::printf("ratio gst / portal_shot (medians): %.1fx\n\n", median(gstMs) / median(oursMs));
    const std::vector<double> later(requests->begin() + 1, requests->end());
    std::printf("Capture requests to one running server: the first (restores the grant) %.0f ms; "
                "the next %zu median %.0f ms (min %.0f, max %.0f)\n\n",
                requests->front(), later.size(), median(later),
                *std::min_element(later.begin(), later.end()),
                *std::max_element(later.begin(), later.end()));

    // The consumer's cost: a still screen sends no frames and should cost nothing.
    auto capture = portal::PortalCapture::connect(portal::RestoreTokenStore(tokens));
    if (!capture) {
        return 1;
    }
    Result<std::shared_ptr<const pipewire::PipeWireConsumer>> stream =
        (*capture)->monitorStream({0, 0, width, height});
    if (!stream || !(*stream)->newestFrame(15000ms)) {
        std::fprintf(stderr, "no portal stream\n");
        return 1;
    }
    std::this_thread::sleep_for(1000ms);
    const std::uint64_t framesBefore =
        (*stream)->frames().frameAfter(0, 0ms, Error{}).value().sequence;
    const double idleStart = processMilliseconds();
    std::this_thread::sleep_for(5000ms);
    const double idleMs = processMilliseconds() - idleStart;
    const std::uint64_t idleFrames =
        (*stream)->frames().frameAfter(0, 0ms, Error{}).value().sequence - framesBefore;
    std::printf("Idle portal stream (still screen), 5 s: %.1f ms CPU, %llu frames\n\n", idleMs,
                static_cast<unsigned long long>(idleFrames));

    // Per frame: mutter's own stream with the pointer drawn in, moved about 60 times a second,
    // read by the same consumer (the portal stream leaves the pointer out, and nothing else
    // moves on this desktop).
    MutterRemote remote(true);
    if (!remote.consumer().newestFrame(15000ms)) {
        return 1;
    }
    const std::uint64_t first =
        remote.consumer().frames().frameAfter(0, 0ms, Error{}).value().sequence;
    const double busyStart = processMilliseconds();
    for (int step = 0; step < 300; ++step) {
        remote.moveTo(100 + (step * 5) % (width - 200), 100 + (step * 3) % (height - 200));
        std::this_thread::sleep_for(16ms);
    }
    std::this_thread::sleep_for(200ms);
    const double busyMs = processMilliseconds() - busyStart;
    const std::uint64_t frames =
        remote.consumer().frames().frameAfter(0, 0ms, Error{}).value().sequence - first;
    std::printf("Changing screen %dx%d: %llu frames in 300 pointer moves, %.1f ms CPU in all, "
                "%.2f ms CPU per frame (including the test's own D-Bus calls)\n",
                width, height, static_cast<unsigned long long>(frames), busyMs,
                frames > 0 ? busyMs / static_cast<double>(frames) : 0.0);
    return 0;
}
