// Measures the X11 live stream on a private Xvfb and prints markdown tables: frames per second
// and CPU time per frame while a client repaints the whole screen as fast as it can (beside
// ffmpeg's x11grab on the same content, when ffmpeg is installed), CPU use on a static screen,
// and resident memory over many frames.
//   bench_stream [--seconds S] [--frames N]
// S: length of each measuring window (default 5). N: frames of the memory run (default 10000;
// 0 skips it).

#include "bench/stream/cpu_usage.h"
#include "bench/stream/ffmpeg_grab.h"
#include "bench/stream/repainter.h"
#include "capture/x11/stream/x11_live_stream.h"
#include "tests/x11stream/private_xvfb.h"
#include "tests/x11stream/test_windows.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <semaphore>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zentu::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int screenWidth = 1920;
constexpr int screenHeight = 1080;
// Rounds of the host-window cases: their CPU figures are compared with each other, and the
// machine's noise is larger than the difference asked about.
constexpr int hostRounds = 5;
// The paced repainter's rate: every frame of a 60 Hz stream differs, yet the server has time
// left for the grabs.
constexpr int repaintHertz = 120;
// Time for a stream or ffmpeg to settle before a window is measured.
constexpr std::chrono::milliseconds warmUp{1000};

// Keeps the newest frame, as the frame store does, and counts frames.
class CountingOutput final : public StreamOutput {
  public:
    // The lock keeps the stored frame and the count in step for a thread that calls frames()
    // meanwhile.
    void didOutputFrame(ImageRef frame) override {
        std::lock_guard<std::mutex> hold(mutex_);
        latest_ = std::move(frame);
        ++frames_;
    }
    // Only reported: the count stays as it is, so a stream that stops early shows up as a window
    // with few or no frames.
    void didStopWithError(const Error& error) override {
        std::fprintf(stderr, "stream error: %s\n", error.localizedDescription().c_str());
    }
    // A running total that is never reset; measure() takes the difference of two readings.
    long frames() {
        std::lock_guard<std::mutex> hold(mutex_);
        return frames_;
    }

  private:
    std::mutex mutex_;
    ImageRef latest_;
    long frames_ = 0;
};

// The repainting client, as a child process of this program.
class Repainter {
  public:
    // Repaints `hertz` times a second, or as fast as the server takes it when 0.
    explicit Repainter(int hertz) {
        char self[] = "/proc/self/exe";
        char mode[] = "--repaint";
        std::string rate = std::to_string(hertz);
        char* argv[] = {self, mode, rate.data(), nullptr};
        if (posix_spawn(&pid_, self, nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        std::this_thread::sleep_for(warmUp);
    }
    ~Repainter() {
        // A failed spawn leaves -1, and kill() with -1 would signal every process this user may
        // signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Waiting reaps the child and makes sure that the repainting has ended before the next
            // section runs.
            waitpid(pid_, nullptr, 0);
        }
    }
    Repainter(const Repainter&) = delete;
    Repainter& operator=(const Repainter&) = delete;

  private:
    pid_t pid_ = -1;
};

// Owns a stream together with the output that counts its frames. Destroying it stops the capture,
// so a measurement ends its stream simply by leaving scope.
struct RunningStream {
    std::shared_ptr<CountingOutput> output = std::make_shared<CountingOutput>();
    std::shared_ptr<LiveStream> stream;

    ~RunningStream() {
        if (stream) {
            std::binary_semaphore stopped(0);
            stream->stopCapture([&stopped](std::optional<Error>) { stopped.release(); });
            // The callback refers to the semaphore on this stack frame, so the destructor may not
            // return before it has run.
            stopped.acquire();
        }
    }
};

// Creates and starts a stream of a width x height source scaled to the output size. Returns null
// after printing the reason when either step fails; the caller still has to wait out the warm-up.
std::unique_ptr<RunningStream> startStream(int width, int height, int outputWidth, int outputHeight,
                                           bool leaveOutHost = false) {
    StreamSettings settings;
    settings.display = Display{1, "screen", 0, 0, 0, screenWidth, screenHeight, true};
    settings.sourceWidth = width;
    settings.sourceHeight = height;
    settings.width = outputWidth;
    settings.height = outputHeight;
    if (leaveOutHost) {
        // The same identifier that hostWindowOverBusyScreen() gives its window as WM_CLASS
        // instance, which is what ties that window to this exclusion.
        settings.excludedApplications.push_back(Application{"Zentu", "com.zentu.app"});
    }
    auto running = std::make_unique<RunningStream>();
    Result<std::shared_ptr<LiveStream>> created =
        x11::createX11LiveStream(settings, running->output);
    if (!created) {
        std::fprintf(stderr, "cannot create the stream: %s\n",
                     created.error().localizedDescription().c_str());
        return nullptr;
    }
    running->stream = std::move(created.value());
    (void)running->stream->addOutput(running->output);
    if (std::optional<Error> failed = running->stream->startCapture()) {
        std::fprintf(stderr, "cannot start the stream: %s\n",
                     failed->localizedDescription().c_str());
        // Dropped here so that ~RunningStream does not wait for the stop of a capture that never
        // started.
        running->stream.reset();
        return nullptr;
    }
    return running;
}

// The totals of one measuring window, from which the table's columns are derived. With 300 frames
// and 1.5 CPU seconds in 5 seconds, fps() is 60, cpuMsPerFrame() is 5 and corePercent() is 30. The
// percentage is of one core, so several busy threads can take it above 100.
struct Window {
    double seconds = 0;
    long frames = 0;
    double cpuSeconds = 0;
    double fps() const { return frames / seconds; }
    // A window without frames gives 0 instead of a division by zero, so 0 here does not mean that
    // frames cost nothing.
    double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1e3 / frames : 0; }
    double corePercent() const { return cpuSeconds * 100 / seconds; }
};

// Counts frames and CPU over `length` with the two probes.
template <class Frames, class Cpu> Window measure(double length, Frames frames, Cpu cpu) {
    const Clock::time_point start = Clock::now();
    const long framesBefore = frames();
    const double cpuBefore = cpu();
    std::this_thread::sleep_for(std::chrono::duration<double>(length));
    Window window;
    window.frames = frames() - framesBefore;
    window.cpuSeconds = cpu() - cpuBefore;
    // The elapsed time is measured because a sleep may last longer than asked; dividing by
    // `length` would then overstate the rates.
    window.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return window;
}

// Runs one stream for one window and returns an all-zero Window when it cannot start. The result
// is complete before `running` is destroyed, so the cost of stopping the stream is not counted.
Window measureStream(int width, int height, int outputWidth, int outputHeight, double length,
                     bool leaveOutHost = false) {
    std::unique_ptr<RunningStream> running =
        startStream(width, height, outputWidth, outputHeight, leaveOutHost);
    if (!running) {
        return {};
    }
    std::this_thread::sleep_for(warmUp);
    return measure(
        length, [&] { return running->output->frames(); }, processCpuSeconds);
}

std::optional<Window> measureFfmpeg(const std::string& display, int width, int height,
                                    double length) {
    std::unique_ptr<FfmpegGrab> ffmpeg = FfmpegGrab::start(display, width, height);
    if (!ffmpeg) {
        return std::nullopt;
    }
    // ffmpeg probes its input for a while before the first frame; the window starts after that.
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(15);
    // Ends with the first reported frame or after 15 seconds; the check after the warm-up tells
    // the two apart.
    while (ffmpeg->frames() == 0 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(warmUp);
    if (!otherProcessCpuSeconds(ffmpeg->pid()) || ffmpeg->frames() == 0) {
        std::fprintf(stderr, "ffmpeg delivered no frames\n");
        return std::nullopt;
    }
    // Here the CPU time is read from ffmpeg's own process, where measureStream() reads this one,
    // so each grabber is charged for its own work.
    return measure(
        length, [&] { return ffmpeg->frames(); },
        [&] { return otherProcessCpuSeconds(ffmpeg->pid()).value_or(0); });
}

void printRow(const char* what, const char* who, const Window& window) {
    std::printf("| %s | %s | %.1f | %.2f | %.2f %% |\n", what, who, window.fps(),
                window.cpuMsPerFrame(), window.corePercent());
}

void busyScreen(const std::string& display, double length, int hertz) {
    if (hertz == 0) {
        std::printf(
            "\nBusy screen: a client repaints all of it as fast as the server takes it\n\n");
    } else {
        std::printf("\nBusy screen: a client repaints all of it %d times a second\n\n", hertz);
    }
    std::printf("| rectangle -> output | grabber | frames/s | CPU ms/frame | CPU (one core) |\n");
    std::printf("|---|---|---|---|---|\n");
    // One repainter serves all cases, so the stream and ffmpeg meet the same load. It stops when
    // the function returns.
    const Repainter repainter(hertz);
    struct Case {
        int width, height, outputWidth, outputHeight;
    };
    const Case cases[] = {{1280, 800, 1280, 800}, {1920, 1080, 1920, 1080}, {1920, 1080, 960, 540}};
    for (const Case& example : cases) {
        const std::string what =
            std::to_string(example.width) + "x" + std::to_string(example.height) + " -> " +
            std::to_string(example.outputWidth) + "x" + std::to_string(example.outputHeight);
        // The stream has stopped by the time measureStream() returns, so it never runs beside
        // ffmpeg.
        printRow(what.c_str(), "zentu stream",
                 measureStream(example.width, example.height, example.outputWidth,
                               example.outputHeight, length));
        // The ffmpeg command does not scale, so it is compared only where output and source have
        // the same width. The 1920x1080 -> 960x540 case gets a stream row alone.
        if (example.width == example.outputWidth) {
            if (const std::optional<Window> ffmpeg =
                    measureFfmpeg(display, example.width, example.height, length)) {
                printRow(what.c_str(), "ffmpeg x11grab", *ffmpeg);
            }
        }
        std::fflush(stdout);
    }
}

// The stream's figures and the X server's CPU per frame, measured over the same window: the
// repaint of left-out windows runs in the server.
struct StreamAndServer {
    Window stream;
    double serverCpuMsPerFrame = 0;
};

// Reads the server's CPU time just outside the stream's window, so its span is slightly longer.
// The server's figure also includes drawing for the repainter, so it is the difference between the
// host cases that tells something, not the value alone.
StreamAndServer measureStreamAndServer(pid_t server, double length, bool leaveOutHost) {
    std::unique_ptr<RunningStream> running = startStream(1280, 800, 1280, 800, leaveOutHost);
    if (!running) {
        return {};
    }
    std::this_thread::sleep_for(warmUp);
    const double serverBefore = otherProcessCpuSeconds(server).value_or(0);
    StreamAndServer result;
    result.stream = measure(
        length, [&] { return running->output->frames(); }, processCpuSeconds);
    const double serverCpu = otherProcessCpuSeconds(server).value_or(0) - serverBefore;
    // Without frames the server's figure keeps its 0, as cpuMsPerFrame() does.
    if (result.stream.frames > 0) {
        result.serverCpuMsPerFrame = serverCpu * 1e3 / static_cast<double>(result.stream.frames);
    }
    return result;
}

void printHostRow(const char* who, const StreamAndServer& figures) {
    const Window& window = figures.stream;
    std::printf("| 1280x800 -> 1280x800 | %s | %.1f | %.2f | %.2f %% | %.2f |\n", who, window.fps(),
                window.cpuMsPerFrame(), window.corePercent(), figures.serverCpuMsPerFrame);
}

// The round whose stream CPU per frame is the median of the rounds.
StreamAndServer medianRound(std::vector<StreamAndServer> rounds) {
    std::sort(rounds.begin(), rounds.end(), [](const auto& a, const auto& b) {
        return a.stream.cpuMsPerFrame() < b.stream.cpuMsPerFrame();
    });
    return rounds[rounds.size() / 2];
}

void hostWindowOverBusyScreen(pid_t server, double length) {
    std::printf(
        "\nA host window (400x300, WM_CLASS instance com.zentu.app) over the rectangle, the "
        "screen beneath repainted %d times a second; the three cases take turns, %d rounds, the "
        "round of median stream CPU shown:\n\n",
        repaintHertz, hostRounds);
    std::printf("| rectangle -> output | host window | frames/s | CPU ms/frame | CPU (one core) | "
                "X server CPU ms/frame |\n");
    std::printf("|---|---|---|---|---|---|\n");
    const Repainter repainter(repaintHertz);
    x11::test::TestWindows windows;
    x11::test::WindowRecipe host;
    host.x = 200;
    host.y = 200;
    host.width = 400;
    host.height = 300;
    host.colorRgb = 0x2040c0;
    host.wmInstance = "com.zentu.app";
    // The window covers x 200 to 600 and y 200 to 500, wholly inside the 1280x800 rectangle that
    // is streamed.
    windows.open(host);
    std::vector<StreamAndServer> shown, leftOut, withBand;
    // Taking turns spreads a slow drift in the machine's speed over all three cases; running one
    // case after the other would charge it to a single one.
    for (int round = 0; round < hostRounds; ++round) {
        shown.push_back(measureStreamAndServer(server, length, false));
        leftOut.push_back(measureStreamAndServer(server, length, true));
        // Under a compositing manager the band around the window, where its shadow falls, is
        // repainted too.
        const xcb_window_t manager = windows.announceCompositingManager();
        // The stream settings equal those of the "left out" case; only the announced manager
        // differs.
        withBand.push_back(measureStreamAndServer(server, length, true));
        // Must go before the next round, whose first two cases are measured without a manager.
        windows.destroy(manager);
    }
    printHostRow("shown", medianRound(shown));
    printHostRow("left out", medianRound(leftOut));
    printHostRow("left out, shadow band", medianRound(withBand));
    std::fflush(stdout);
}

// Relies on the earlier sections having ended their repainters and closed their windows, which
// happens as each function returns. When no frames arrive the cost per frame prints as 0, and the
// CPU percentage is the column to read.
void staticScreen(const std::string& display, double length) {
    std::printf("\nStatic screen (nothing draws):\n\n");
    std::printf("| rectangle -> output | grabber | frames/s | CPU ms/frame | CPU (one core) |\n");
    std::printf("|---|---|---|---|---|\n");
    printRow("1920x1080 -> 1920x1080", "zentu stream",
             measureStream(screenWidth, screenHeight, screenWidth, screenHeight, length));
    if (const std::optional<Window> ffmpeg =
            measureFfmpeg(display, screenWidth, screenHeight, length)) {
        printRow("1920x1080 -> 1920x1080", "ffmpeg x11grab", *ffmpeg);
    }
    std::fflush(stdout);
}

void memoryOverFrames(long frameTarget) {
    std::printf("\nResident memory while streaming 1280x800 -> 1280x800 of a screen repainted %d "
                "times a second:\n\n",
                repaintHertz);
    std::printf("| frames delivered | RSS (KiB) |\n|---|---|\n");
    const Repainter repainter(repaintHertz);
    // Read before the stream exists, so that the later rows show what streaming adds. The
    // repainter is another process and does not count.
    const long before = residentKib();
    std::unique_ptr<RunningStream> running = startStream(1280, 800, 1280, 800);
    if (!running) {
        return;
    }
    std::printf("| 0 (before the stream) | %ld |\n", before);
    std::fflush(stdout);
    // The first row comes after buffers and caches have had time to fill, so growth from there to
    // the second points to memory kept per frame. With a target below 1000 the second row follows
    // at once.
    for (const long mark : {1000L, frameTarget}) {
        while (running->output->frames() < mark) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The count is read again because frames keep arriving between polls; the row may show
        // slightly more than the mark.
        std::printf("| %ld | %ld |\n", running->output->frames(), residentKib());
        std::fflush(stdout);
    }
}

} // namespace

int run(int argc, char** argv) {
    // Has to come first: the child started by Repainter is this same program, and would otherwise
    // begin a benchmark of its own.
    if (argc > 2 && std::strcmp(argv[1], "--repaint") == 0) {
        return runRepainter(std::stoi(argv[2]));
    }
    double length = 5;
    long frameTarget = 10000;
    // Options are read in pairs. An unknown name is skipped with its value, and a last name
    // without a value is ignored: `--seconds 2 --frames` sets only the length.
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--seconds") == 0) {
            length = std::stod(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--frames") == 0) {
            frameTarget = std::stol(argv[index + 1]);
        }
    }
    // Declared before the sections run, so the server outlives every client they start.
    const x11::test::PrivateXvfb xvfb(
        {std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24"});
    std::printf("Private Xvfb %s, %dx%d; %u cores; windows of %.1f s after %.1f s of warm-up.\n",
                xvfb.display().c_str(), screenWidth, screenHeight,
                std::thread::hardware_concurrency(), length,
                std::chrono::duration<double>(warmUp).count());
    // The sections run one after another and each ends its own clients, so no load carries over
    // into the next table.
    busyScreen(xvfb.display(), length, 0);
    busyScreen(xvfb.display(), length, repaintHertz);
    hostWindowOverBusyScreen(xvfb.serverPid(), length);
    staticScreen(xvfb.display(), length);
    if (frameTarget > 0) {
        memoryOverFrames(frameTarget);
    }
    return 0;
}

} // namespace zentu::bench

int main(int argc, char** argv) {
    return zentu::bench::run(argc, argv);
}
