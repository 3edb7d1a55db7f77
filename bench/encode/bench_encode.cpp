// Times the PNG and JPEG encoders on real screen frames against libpng's defaults and prints
// markdown tables: one row per frame, and with --candidates one row per PNG encoder setting tried.
//   bench_encode [frames folder] [--runs N] [--candidates] [--strips]
// --strips prints wall times of threaded strip encoding instead, on every core allowed.

#include "bench/encode/frame_files.h"
#include "bench/encode/reference_encoders.h"
#include "bench/encode/strip_table.h"
#include "capture/encode/jpeg_encoder.h"
#include "capture/encode/png_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sched.h>
#include <spng.h>
#include <string>
#include <time.h>

namespace zentu::bench {

namespace {

using Encoder = std::function<Result<std::vector<std::uint8_t>>(const ImageView&)>;

// What one encoder did with one frame. The time is a median over the runs, the size comes from the
// last run, and a size of 0 marks a failed encoding rather than an empty file.
struct Measurement {
    double milliseconds = 0;
    std::size_t bytes = 0;
};

// The CPU time this thread has used, in milliseconds: unlike the wall clock it does not count
// the time other processes on a busy machine take the core away.
double threadCpuMilliseconds() {
    timespec now{};
    // This clock counts the calling thread alone, so work an encoder gave to other threads would
    // not show up in the figure.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are both brought to milliseconds: 2 s and 500,000,000 ns give 2000 +
    // 500 = 2500.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The median CPU time of runs calls, and the size of what they made (0 when the encoder failed).
Measurement measure(const Encoder& encode, const ImageView& image, int runs) {
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        const double start = threadCpuMilliseconds();
        const auto file = encode(image);
        // The clock is read before the time is stored and while `file` still exists, so neither
        // growing the vector nor freeing the encoded bytes is counted in this run.
        times.push_back(threadCpuMilliseconds() - start);
        bytes = file ? file->size() : 0;
    }
    std::sort(times.begin(), times.end());
    // With 9 sorted times this takes index 4, the fifth; with 4 it takes index 2, the upper of the
    // middle two. At least one run is required, since an empty vector has no element 0; `main`
    // raises the count to 1 for that reason.
    return Measurement{times[times.size() / 2], bytes};
}

// Keeps the measurement on one core, so the figures are those of a single-threaded encoder and
// do not wander between cores.
void pinToOneCore() {
    cpu_set_t allowed;
    // The core is chosen from the mask the process already has, because asking for a core outside
    // it would fail. If the mask cannot be read, the benchmark goes on unpinned.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        // The lowest allowed core is taken: with cores 2 and 3 allowed, the thread stays on 2.
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
    }
}

double kibibytes(std::size_t bytes) {
    return static_cast<double>(bytes) / 1024.0;
}

// Measures three encoders on each frame and prints the row at once. Speed-up is libpng's time over
// ours, so 120 ms against 30 ms prints 4.0x; size ratio is our bytes over libpng's, so 300 KiB
// against 400 KiB prints 0.75, and a value above 1 means a larger file.
void printFrameTable(const std::vector<Frame>& frames, int runs) {
    std::printf("| frame | libpng ms | libpng KiB | zentu PNG ms | zentu PNG KiB | speed-up | size "
                "ratio | JPEG 0.88 ms | JPEG KiB |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const Frame& frame : frames) {
        const ImageView view = frame.image->view();
        const Measurement reference = measure(encodeWithLibpng, view, runs);
        const Measurement ours = measure(encodePNG, view, runs);
        // No quality is passed here, while the table heading states 0.88 as fixed text; the two
        // have to be kept in step.
        const Measurement jpeg =
            measure([](const ImageView& image) { return encodeJPEG(image); }, view, runs);
        std::printf("| %s | %.1f | %.0f | %.1f | %.0f | %.1fx | %.2f | %.1f | %.0f |\n",
                    frame.name.c_str(), reference.milliseconds, kibibytes(reference.bytes),
                    ours.milliseconds, kibibytes(ours.bytes),
                    reference.milliseconds / ours.milliseconds,
                    static_cast<double>(ours.bytes) / static_cast<double>(reference.bytes),
                    jpeg.milliseconds, kibibytes(jpeg.bytes));
    }
}

// One row of the candidate table: the label to print and the encoder to time.
struct Candidate {
    std::string name;
    Encoder encode;
};

// Gives the filter part of a candidate's label. The switch has no default, so compilers that check
// enum switches can warn when a new choice lacks a label; the "?" covers a value outside the enum.
const char* filterChoiceName(png::FilterChoice choice) {
    switch (choice) {
    case png::FilterChoice::alwaysNone:
        return "None";
    case png::FilterChoice::alwaysSub:
        return "Sub";
    case png::FilterChoice::alwaysUp:
        return "Up";
    case png::FilterChoice::alwaysPaeth:
        return "Paeth";
    case png::FilterChoice::smallestSumCheap:
        return "min-sum of None/Sub/Up";
    case png::FilterChoice::smallestSumAll:
        return "min-sum of all five";
    }
    return "?";
}

// The program's own container and row filters around ISA-L (levels 0 to 3) and libdeflate
// (levels 1 to 12), each with fixed filters and with the usual per-row heuristic; libspng for
// comparison.
std::vector<Candidate> pngCandidates() {
    using png::FilterChoice;
    // One point of the grid. The flag selects libdeflate when true and ISA-L when false, and the
    // level is on that library's own scale, so equal numbers do not mean equal effort.
    struct Setting {
        bool libdeflate;
        int level;
        FilterChoice choice;
    };
    constexpr FilterChoice fixed[] = {FilterChoice::alwaysNone, FilterChoice::alwaysSub,
                                      FilterChoice::alwaysUp};
    std::vector<Setting> settings;
    // The grid comes to 25 settings: 4 x 3 = 12 here, 3 more for ISA-L level 1, 3 x 3 = 9 for
    // libdeflate and a last one at its level 6. With the two libspng rows that makes 27
    // candidates, so 10 frames at 9 runs take 2430 encodings besides the references.
    for (int level = 0; level <= 3; ++level) {
        for (FilterChoice choice : fixed) {
            settings.push_back({false, level, choice});
        }
    }
    for (FilterChoice choice : {FilterChoice::alwaysPaeth, FilterChoice::smallestSumCheap,
                                FilterChoice::smallestSumAll}) {
        settings.push_back({false, 1, choice});
    }
    for (int level : {1, 2, 6}) {
        for (FilterChoice choice : fixed) {
            settings.push_back({true, level, choice});
        }
    }
    settings.push_back({true, 6, FilterChoice::smallestSumAll});

    std::vector<Candidate> candidates;
    candidates.push_back({"libspng defaults",
                          [](const ImageView& image) { return encodeWithLibspng(image, -1, -1); }});
    candidates.push_back({"libspng zlib 1, Sub", [](const ImageView& image) {
                              return encodeWithLibspng(image, 1, SPNG_FILTER_CHOICE_SUB);
                          }});
    for (const Setting& setting : settings) {
        // The setting {true, 6, smallestSumAll} becomes "own + libdeflate 6, min-sum of all five".
        const std::string name =
            std::string(setting.libdeflate ? "own + libdeflate " : "own + ISA-L ") +
            std::to_string(setting.level) + ", " + filterChoiceName(setting.choice);
        if (setting.libdeflate) {
            // The setting is captured by value because the candidate is called after this function
            // has returned and `settings` is gone.
            candidates.push_back({name, [setting](const ImageView& image) {
                                      return encodeWithLibdeflate(image, setting.level,
                                                                  setting.choice);
                                  }});
        } else {
            candidates.push_back({name, [setting](const ImageView& image) {
                                      return png::encodeWith(
                                          image,
                                          png::EncodeSettings{setting.choice, setting.level});
                                  }});
        }
    }
    return candidates;
}

void printCandidateTable(const std::vector<Frame>& frames, int runs) {
    // libpng is timed once per frame, before any candidate, and entry i belongs to frame i; the
    // loop below relies on that shared index.
    std::vector<Measurement> references;
    for (const Frame& frame : frames) {
        references.push_back(measure(encodeWithLibpng, frame.image->view(), runs));
    }
    std::printf("| PNG encoder | total ms | total KiB | speed-up (worst frame) | size ratio (worst "
                "frame) |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    for (const Candidate& candidate : pngCandidates()) {
        double totalMilliseconds = 0;
        std::size_t totalBytes = 0;
        // Starts far above any expected speed-up so that the first frame replaces it; the ratio
        // starts at 0 for the same reason.
        double worstSpeedUp = 1e9;
        double worstSizeRatio = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Measurement m = measure(candidate.encode, frames[i].image->view(), runs);
            totalMilliseconds += m.milliseconds;
            totalBytes += m.bytes;
            // The worst frame is kept separately for speed and size, so the two figures of a row
            // may stem from different frames. Speed-ups of 4.0 and 2.5 leave 2.5, and size ratios
            // of 0.80 and 1.10 leave 1.10.
            worstSpeedUp = std::min(worstSpeedUp, references[i].milliseconds / m.milliseconds);
            worstSizeRatio = std::max(worstSizeRatio, static_cast<double>(m.bytes) /
                                                          static_cast<double>(references[i].bytes));
        }
        std::printf("| %s | %.1f | %.0f | %.1fx | %.2f |\n", candidate.name.c_str(),
                    totalMilliseconds, kibibytes(totalBytes), worstSpeedUp, worstSizeRatio);
    }
    double referenceMilliseconds = 0;
    std::size_t referenceBytes = 0;
    for (const Measurement& m : references) {
        referenceMilliseconds += m.milliseconds;
        referenceBytes += m.bytes;
    }
    // The reference compared with itself is 1 by definition, so both ratios are written as text.
    std::printf("| libpng defaults (reference) | %.1f | %.0f | 1.0x | 1.00 |\n",
                referenceMilliseconds, kibibytes(referenceBytes));
}

} // namespace

} // namespace zentu::bench

// Reads the options, loads the frames, then prints either the strip table or the per-frame table,
// the latter followed by the candidate table on request.
int main(int argc, char** argv) {
    std::string folder = ZENTU_FRAMES_DIR;
    int runs = 9;
    bool candidates = false;
    bool strips = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            // Text that is no number gives 0 from `atoi` and is raised to 1. The increment steps
            // over the value, which would otherwise be taken as the folder.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--candidates") == 0) {
            candidates = true;
        } else if (std::strcmp(argv[i], "--strips") == 0) {
            strips = true;
        } else {
            folder = argv[i];
        }
    }
    const auto frames = zentu::bench::loadFrames(folder);
    if (frames.empty()) {
        std::fprintf(stderr, "bench_encode: no PNG frames in %s\n", folder.c_str());
        return 1;
    }
    // Strips are handled before the pinning below, because threads inherit the affinity of the
    // thread that starts them and would all share one core. This branch returns, so --candidates
    // has no effect together with --strips.
    if (strips) {
        std::printf("Wall time of %d runs, frames from %s\n\n", runs, folder.c_str());
        zentu::bench::printStripTable(frames, runs);
        return 0;
    }
    zentu::bench::pinToOneCore();
    std::printf("Median CPU time of %d runs on one core, frames from %s\n\n", runs, folder.c_str());
    zentu::bench::printFrameTable(frames, runs);
    if (candidates) {
        std::printf("\n");
        zentu::bench::printCandidateTable(frames, runs);
    }
    return 0;
}
