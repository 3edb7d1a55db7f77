// The single-shot path replayed stage by stage in one process, with a clock between the stages,
// on the X display named by DISPLAY: connect and content query, exclusion (reading the windows and
// composing the repaint, up to the first band), grab (time spent waiting for the server's
// bands), encode (filtering and compressing inside the sink, and finishing the file), write
// (the PNG to a file). Start-up and exit come from whole processes of `zentu-capture --version`
// beside /bin/true. Prints medians and 90th percentiles in milliseconds.
//   bench_stages [runs] [zentu-capture binary]

#include "capture/display_screenshot.h"
#include "capture/encode/png_band_sink.h"
#include "capture/make_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zentu::bench {

namespace {

double nowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Passes the rows on to the PNG sink and adds up the time spent inside it; notes when the first
// call came, which ends the exclusion stage.
class TimedSink final : public RowSink {
  public:
    Status begin(int width, int height) override {
        firstCall_ = nowMilliseconds();
        const double start = firstCall_;
        Status status = png_.begin(width, height);
        inside_ += nowMilliseconds() - start;
        return status;
    }
    Status addRows(const ImageView& rows) override {
        const double start = nowMilliseconds();
        Status status = png_.addRows(rows);
        inside_ += nowMilliseconds() - start;
        return status;
    }
    png::PngBandSink& png() { return png_; }
    double firstCall() const { return firstCall_; }
    double inside() const { return inside_; }

  private:
    png::PngBandSink png_;
    double firstCall_ = 0;
    double inside_ = 0;
};

using Samples = std::map<std::string, std::vector<double>>;

// One shot through the platform, as the single shot takes it; false when it failed.
bool replayOnce(Samples& samples, const char* outputPath) {
    FdDiagnostics log(2);
    double mark = nowMilliseconds();
    std::unique_ptr<Platform> platform = makePlatform(log);
    // The platform connects on its first query, the content query, as the single shot does.
    Result<CaptureTarget> target = findCaptureTarget(*platform, std::nullopt);
    samples["connect and content query"].push_back(nowMilliseconds() - mark);
    if (!target) {
        return false;
    }
    TimedSink sink;
    mark = nowMilliseconds();
    const Status shot = platform->screenshotInBands(
        target->display, target->excluded, target->display.width, target->display.height, sink);
    const double grabbed = nowMilliseconds();
    const double start = mark;
    mark = nowMilliseconds();
    Result<std::vector<std::uint8_t>> file = sink.png().finish();
    const double finished = nowMilliseconds();
    if (!shot || !file) {
        return false;
    }
    samples["exclusion"].push_back(sink.firstCall() - start);
    samples["grab"].push_back(grabbed - sink.firstCall() - sink.inside());
    samples["encode"].push_back(sink.inside() + (finished - mark));
    mark = nowMilliseconds();
    const int fd = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const ssize_t written = fd >= 0 ? ::write(fd, file->data(), file->size()) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    samples["write"].push_back(nowMilliseconds() - mark);
    samples["excluded windows"].push_back(static_cast<double>(target->excluded.size()));
    return written == static_cast<ssize_t>(file->size());
}

// The wall time of one whole process, spawn to exit, its output thrown away; negative on failure.
double processMilliseconds(const std::vector<const char*>& command) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const char* word : command) {
        argv.push_back(const_cast<char*>(word));
    }
    argv.push_back(nullptr);
    const double start = nowMilliseconds();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return nowMilliseconds() - start;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace

} // namespace zentu::bench

int main(int argc, char** argv) {
    using namespace zentu::bench;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const char* binary = argc > 2 ? argv[2] : "build/app/zentu-capture";
    Samples samples;
    const std::string output = "/tmp/zentu-bench-stages." + std::to_string(getpid()) + ".png";
    for (int run = 0; run < runs; ++run) {
        if (!replayOnce(samples, output.c_str())) {
            std::fprintf(stderr, "bench_stages: the shot failed\n");
            return 1;
        }
        samples["process start-up and exit (--version)"].push_back(
            processMilliseconds({binary, "--version"}));
        samples["a process doing nothing (/bin/true)"].push_back(
            processMilliseconds({"/bin/true"}));
    }
    ::unlink(output.c_str());
    const char* order[] = {"process start-up and exit (--version)",
                           "a process doing nothing (/bin/true)",
                           "connect and content query",
                           "exclusion",
                           "grab",
                           "encode",
                           "write"};
    std::printf("| stage | median ms | p90 ms |\n|---|---:|---:|\n");
    for (const char* stage : order) {
        std::printf("| %s | %.2f | %.2f |\n", stage, percentile(samples[stage], 0.5),
                    percentile(samples[stage], 0.9));
    }
    std::printf("(%.0f host windows left out)\n", percentile(samples["excluded windows"], 0.5));
    return 0;
}
