/*
 * Times PNG encoding of each frame under a fixed list of thread counts and strip sizes and prints
 * one table row per combination. Each row comes from repeated encodes of the same view, reduced to
 * a median, a 90th percentile and a size. The single-stream row of a frame is measured first and
 * is the baseline for the rest.
 */
#include "bench/encode/strip_table.h"

#include "capture/encode/png_encoder.h"

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace zentu::bench {

namespace {

// Elapsed time rather than CPU time, which would add up the work of parallel threads and hide
// their gain.
double wallMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct WallFigures {
    double median = 0;
    double p90 = 0;
    std::size_t bytes = 0;
};

// Needs at least one run, since the figures index into the sorted times.
WallFigures measureWall(const ImageView& view, const png::EncodeSettings& settings, int runs) {
    std::vector<double> times;
    WallFigures figures;
    for (int run = 0; run < runs; ++run) {
        const double start = wallMilliseconds();
        const auto file = png::encodeWith(view, settings);
        times.push_back(wallMilliseconds() - start);
        // The last run's size stands; a failed encode gives 0, yet its time still counts.
        figures.bytes = file ? file->size() : 0;
    }
    std::sort(times.begin(), times.end());
    figures.median = times[times.size() / 2];
    // With 20 runs this is index 18, the second slowest; with 10 it is index 9, the slowest.
    figures.p90 = times[std::min(times.size() - 1, times.size() * 9 / 10)];
    return figures;
}

} // namespace

void printStripTable(const std::vector<Frame>& frames, int runs) {
    struct Setting {
        int threads;
        std::size_t stripBytes;
    };
    // One strip the size of the frame is one stream on one thread, as an encoder without strips.
    constexpr std::size_t whole = std::size_t{1} << 30;
    // The whole-frame entry must stay first, because later rows divide its median by theirs: 40 ms
    // against 20 ms prints 2.00x.
    const Setting settings[] = {{1, whole},      {1, 512 << 10}, {2, 256 << 10}, {2, 512 << 10},
                                {2, 1024 << 10}, {4, 256 << 10}, {4, 512 << 10}, {4, 1024 << 10},
                                {8, 256 << 10},  {8, 512 << 10}, {0, 512 << 10}};
    std::printf("| frame | threads | strip KiB | median ms | p90 ms | KiB | vs one stream |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Frame& frame : frames) {
        double oneStream = 0;
        for (const Setting& setting : settings) {
            png::EncodeSettings chosen;
            chosen.threads = setting.threads;
            chosen.stripBytes = setting.stripBytes;
            const WallFigures figures = measureWall(frame.image->view(), chosen, runs);
            if (setting.stripBytes == whole) {
                oneStream = figures.median;
            }
            char strip[32];
            std::snprintf(strip, sizeof strip, "%zu", setting.stripBytes >> 10);
            std::printf("| %s | %s | %s | %.2f | %.2f | %.0f | %.2fx |\n", frame.name.c_str(),
                        setting.threads == 0 ? "auto" : std::to_string(setting.threads).c_str(),
                        setting.stripBytes == whole ? "whole" : strip, figures.median, figures.p90,
                        static_cast<double>(figures.bytes) / 1024.0, oneStream / figures.median);
        }
    }
}

} // namespace zentu::bench
