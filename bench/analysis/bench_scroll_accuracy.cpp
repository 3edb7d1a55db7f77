// Measures the scroll analysis on frame pairs cut at known shifts from real rendered pages:
// offset accuracy for shifts up to and beyond the band height, header and scrollbar detection
// against the drawn truth, and the time of one offset measurement.
//
//   bench_scroll_accuracy [--timing-only] [frames-dir]
//
// frames-dir defaults to the shared frames beside the source tree.

#include "analysis/band_consensus.h"
#include "analysis/frozen_regions.h"
#include "bench/analysis/png_source.h"
#include "bench/analysis/scroll_pairs.h"
#include "capture/diagnostics.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <time.h>
#include <vector>

namespace {

using namespace zentu;

class NullSink final : public DiagnosticSink {
  public:
    void line(std::string_view) override {}
};

// A page that frame pairs are cut from. The name is a row label in the accuracy tables; the
// reports that need a certain density pick pages by the width of the image, not by this name.
struct Source {
    std::string name;
    std::shared_ptr<Image> page;
};

struct Size {
    int width;
    int height;
};

// One set of things drawn over a cut frame. The name is also the key of its tallies, and the
// header rows and scrollbar columns serve as the truth that detection is compared with.
struct Variant {
    const char* name;
    int headerRows;
    int scrollbarColumns;
    bench::ScrollbarKind scrollbar;
    int noise;
};

// Counts how measured shifts compare with true ones. Each pair falls in exactly one of withinOne,
// refused and wrong; exact is a part of withinOne, so the four percentages add up to more than 100
// whenever exact is not zero.
struct Tally {
    int pairs = 0;
    int exact = 0;
    int withinOne = 0;
    int refused = 0;
    int wrong = 0;

    // A truth that falls between two pixels (a scaled stream) is met exactly by either of them.
    void add(int measured, double truth) {
        ++pairs;
        const double error = std::abs(measured - truth);
        // A negative measurement counts as a refusal and is tested before the error: for a truth
        // of 0, a return of -1 would otherwise pass as within one pixel.
        if (measured < 0) {
            ++refused;
        } else if (error <= 0.5) {
            ++exact;
            ++withinOne;
        } else if (error <= 1.0) {
            ++withinOne;
        } else {
            ++wrong;
        }
    }
};

// Header and scrollbar detection against the drawn truth.
struct DetectionTally {
    int cases = 0;
    int headerExact = 0;
    int headerMore = 0; // rows that did not change below the drawn header count as frozen too
    int headerMost = 0;
    int headerLess = 0;
    int scrollbarExact = 0;
    int scrollbarZero = 0;
    int scrollbarOther = 0;

    void add(int header, int headerTruth, int scrollbar, int scrollbarTruth) {
        ++cases;
        headerExact += header == headerTruth;
        headerMore += header > headerTruth;
        headerLess += header < headerTruth;
        headerMost = std::max(headerMost, header);
        scrollbarExact += scrollbar == scrollbarTruth;
        // Scrollbar results split three ways: with a truth of 15, a result of 15 is exact, 0 goes
        // here and 12 is other. A width found where none was drawn also counts as other.
        scrollbarZero += scrollbar == 0 && scrollbarTruth != 0;
        scrollbarOther += scrollbar != 0 && scrollbar != scrollbarTruth;
    }
};

double percent(int part, int whole) {
    return whole == 0 ? 0.0 : 100.0 * part / whole;
}

void printTallyRow(const std::string& label, const Tally& tally) {
    std::printf("| %-22s | %5d | %6.2f%% | %6.2f%% | %6.2f%% | %6.2f%% |\n", label.c_str(),
                tally.pairs, percent(tally.exact, tally.pairs),
                percent(tally.withinOne, tally.pairs), percent(tally.refused, tally.pairs),
                percent(tally.wrong, tally.pairs));
}

// The shifts to test for one band height, ascending. Small shifts are kept only below the band
// height; those derived from it reach three times as far. For a band of 60 the result is 0 to 45
// from the first list, then 58, 59, 60, 61, 62, 65, 80, 90, 120 and 180.
std::vector<int> shiftsFor(int bandHeight) {
    std::set<int> shifts;
    for (int shift : {0, 1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 45, 60, 90, 120}) {
        if (shift < bandHeight) {
            shifts.insert(shift);
        }
    }
    // For a band of 60, half of it is 30, which the first list already holds; the set drops the
    // repeat, so no shift is tallied twice.
    for (int shift : {bandHeight / 2, bandHeight - 2, bandHeight - 1, bandHeight, bandHeight + 1,
                      bandHeight + 2, bandHeight + 5, bandHeight + 20, bandHeight * 3 / 2,
                      bandHeight * 2, bandHeight * 3}) {
        shifts.insert(shift);
    }
    return {shifts.begin(), shifts.end()};
}

// Loads four pages in two densities and derives a third from each dense one, twelve sources in
// all. A page that cannot be read ends the program with status 1, so the reports never run on a
// partial set.
std::vector<Source> loadSources(const std::string& directory) {
    std::vector<Source> sources;
    for (const char* kind : {"text", "man", "code", "colour"}) {
        auto normal = bench::loadPng(directory + "/" + kind + "_1920x1080.png");
        auto hiDpi = bench::loadPng(directory + "/" + kind + "_3840x2160.png");
        if (!normal || !hiDpi) {
            std::fprintf(stderr, "%s\n",
                         (!normal ? normal : hiDpi).error().localizedDescription().c_str());
            std::exit(1);
        }
        sources.push_back({std::string(kind) + "@1x", *normal});
        sources.push_back({std::string(kind) + "@2x", *hiDpi});
        sources.push_back({std::string(kind) + "@2x/2", bench::downscale(**hiDpi, 2)});
    }
    return sources;
}

// CPU time of the calling thread: unlike wall-clock time, it leaves out the time other
// processes on a busy machine take.
double threadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes its own copy, since sorting would reorder the caller's values. For an even count it
// returns the upper of the two middle values: the one at index 100 of 200.
double medianMilliseconds(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// All three reports go through these sizes. Without a header their bands are 160, 120 and 60 rows
// high.
const std::vector<Size> sizes = {{1280, 800}, {800, 600}, {400, 300}};

// Cuts pairs from every page for each size, variant and direction, measures their offsets and
// prints three tables. Header and scrollbar are detected once per combination, on its first pair,
// and the results feed all its offset measurements, so a wrong detection can affect the offset
// tables too.
void reportAccuracy(const std::vector<Source>& sources) {
    const std::vector<Variant> variants = {
        {"plain", 0, 0, bench::ScrollbarKind::none, 0},
        {"header", 48, 0, bench::ScrollbarKind::none, 0},
        {"classic scrollbar", 0, 15, bench::ScrollbarKind::classic, 0},
        {"overlay scrollbar", 0, 12, bench::ScrollbarKind::overlay, 0},
        {"header+overlay", 48, 12, bench::ScrollbarKind::overlay, 0},
        {"noise +-3", 0, 0, bench::ScrollbarKind::none, 3},
    };

    // The two offset maps mix sizes, page names, variants and "all" as labels, so each pair is
    // counted in four rows and the rows must not be summed. They print in sorted key order.
    std::map<std::string, Tally> withinBand;
    std::map<std::string, Tally> beyondBand;
    std::map<std::string, DetectionTally> detection;
    int reported = 0;
    NullSink quiet;

    for (const Source& source : sources) {
        for (const Size& size : sizes) {
            for (const Variant& variant : variants) {
                for (const int direction : {1, -1}) {
                    bench::PairRecipe recipe;
                    recipe.regionWidth = size.width;
                    recipe.regionHeight = size.height;
                    recipe.headerRows = variant.headerRows;
                    recipe.scrollbarColumns = variant.scrollbarColumns;
                    recipe.scrollbar = variant.scrollbar;
                    recipe.noise = variant.noise;
                    const int maxShift = source.page->height() - size.height;
                    // Chooses the earlier view's top so that neither view starts above the page. A
                    // shift of 120 gives tops 0 and 120 in direction 1, 120 and 0 in direction -1.
                    // Shifts up to maxShift also keep both views above the page's end.
                    auto place = [&](int shift) {
                        recipe.shift = direction * shift;
                        recipe.earlierTop = direction > 0 ? 0 : shift;
                    };

                    // The first pair of a stream: one wheel click (120 px at 1280 x 800).
                    place(std::min(maxShift, 120 * size.height / 800));
                    const bench::FramePair first = bench::cutPair(*source.page, recipe);
                    const std::int16_t header = analysis::detectFrozenHeaderHeight(
                        first.earlier->view(), first.later->view(), quiet);
                    const std::int16_t scrollbar = analysis::detectScrollbarWidth(
                        first.earlier->view(), first.later->view(), quiet);
                    detection[variant.name].add(header, variant.headerRows, scrollbar,
                                                variant.scrollbarColumns);

                    // The detected header is used, not the drawn one, so the band follows what was
                    // measured: with 800 rows and 48 detected, 752 / 5 gives 150.
                    const int bandHeight = (size.height - header) / 5;
                    const std::string sizeName =
                        std::to_string(size.width) + "x" + std::to_string(size.height);
                    for (const int shift : shiftsFor(bandHeight)) {
                        if (shift > maxShift) {
                            continue;
                        }
                        place(shift);
                        const bench::FramePair pair = bench::cutPair(*source.page, recipe);
                        RecordingDiagnostics log;
                        // The result is compared with the plain shift in both directions, so it is
                        // taken as a distance without sign.
                        const int measured = analysis::detectOffsetViaVision(
                            pair.earlier->view(), pair.later->view(), header, scrollbar, log);
                        auto& tally = shift <= bandHeight ? withinBand : beyondBand;
                        tally[sizeName].add(measured, shift);
                        tally[source.name].add(measured, shift);
                        tally[variant.name].add(measured, shift);
                        tally["all"].add(measured, shift);
                        // Refusals are not printed. The counter comes last in the condition, so
                        // only mismatches raise it, and printing stops after 20 of them while the
                        // tallies go on.
                        if (measured >= 0 && measured != shift && reported++ < 20) {
                            std::printf("NOT EXACT %s %s %s dir %d shift %d band %d -> %d\n%s",
                                        source.name.c_str(), sizeName.c_str(), variant.name,
                                        direction, shift, bandHeight, measured, log.text().c_str());
                        }
                    }
                }
            }
        }
    }

    std::printf(
        "\nOffset accuracy, shifts up to the band height (band = (frame height - header) / 5)\n\n");
    std::printf("| %-22s | %5s | %7s | %7s | %7s | %7s |\n", "pairs of", "pairs", "exact", "<=1px",
                "refused", "wrong");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const auto& [label, tally] : withinBand) {
        printTallyRow(label, tally);
    }
    std::printf("\nOffset accuracy, shifts beyond the band height\n\n");
    std::printf("| %-22s | %5s | %7s | %7s | %7s | %7s |\n", "pairs of", "pairs", "exact", "<=1px",
                "refused", "wrong");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const auto& [label, tally] : beyondBand) {
        printTallyRow(label, tally);
    }

    std::printf("\nDetection on the first pair of each case (one wheel click), against the drawn "
                "truth\n\n");
    std::printf("| variant | cases | header truth | exact | more (max) | less | scrollbar truth | "
                "exact | 0 | other |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // Follows the order of the variants list, not the sorted keys of the map. With twelve pages,
    // three sizes and two directions, each row covers 72 cases.
    for (const Variant& variant : variants) {
        const DetectionTally& d = detection[variant.name];
        std::printf("| %s | %d | %d | %d | %d (%d) | %d | %d | %d | %d | %d |\n", variant.name,
                    d.cases, variant.headerRows, d.headerExact, d.headerMore, d.headerMost,
                    d.headerLess, variant.scrollbarColumns, d.scrollbarExact, d.scrollbarZero,
                    d.scrollbarOther);
    }
}

// Measures offsets on halved frames from the dense pages alone, passing 0 for header and
// scrollbar, and prints one table whose labels tell shifts within the band from those beyond it.
void reportScaledStream(const std::vector<Source>& sources) {
    NullSink quiet;
    // A stream scaled 2:1: the page is cut at twice the frame size and halved, so an odd shift on
    // the page moves the content by half a frame pixel and the two frames are no longer copies.
    std::map<std::string, Tally> scaledWithin;
    std::map<std::string, Tally> scaledBeyond;
    for (const Source& source : sources) {
        if (source.page->width() != 3840) {
            continue;
        }
        for (const Size& size : sizes) {
            const int bandHeight = size.height / 5;
            const int maxShift = source.page->height() - 2 * size.height;
            // These are page rows, while the band is counted in rows of the halved frame. For a
            // band of 160 the last six are 160, 319, 320, 321, 361 and 480, or 80, 159.5, 160,
            // 160.5, 180.5 and 240 frame rows, so both sides of the limit are tested.
            for (const int pageShift :
                 {0, 1, 3, 7, 15, 31, 61, 121, bandHeight, 2 * bandHeight - 1, 2 * bandHeight,
                  2 * bandHeight + 1, 2 * bandHeight + 41, 3 * bandHeight}) {
                for (const int direction : {1, -1}) {
                    if (pageShift > maxShift) {
                        continue;
                    }
                    bench::PairRecipe recipe;
                    recipe.regionWidth = 2 * size.width;
                    recipe.regionHeight = 2 * size.height;
                    recipe.shift = direction * pageShift;
                    recipe.earlierTop = direction > 0 ? 0 : pageShift;
                    const bench::FramePair pair = bench::cutPair(*source.page, recipe);
                    const auto earlier = bench::downscale(*pair.earlier, 2);
                    const auto later = bench::downscale(*pair.later, 2);
                    const int measured = analysis::detectOffsetViaVision(
                        earlier->view(), later->view(), 0, 0, quiet);
                    // Dividing by 2.0 keeps the half: 121 page rows are 60.5 frame rows. Integer
                    // division would turn it into 60 and count a measured 61 as inexact.
                    const double truth = pageShift / 2.0;
                    auto& tally = truth <= bandHeight ? scaledWithin : scaledBeyond;
                    const std::string sizeName =
                        std::to_string(size.width) + "x" + std::to_string(size.height);
                    tally[sizeName].add(measured, truth);
                    tally["all"].add(measured, truth);
                }
            }
        }
    }
    std::printf(
        "\nStream scaled 2:1 from the 2x pages (half-pixel shifts; exact = within 0.5 px)\n\n");
    std::printf("| %-22s | %5s | %7s | %7s | %7s | %7s |\n", "pairs of", "pairs", "exact", "<=1px",
                "refused", "wrong");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const auto& [label, tally] : scaledWithin) {
        printTallyRow("<= band, " + label, tally);
    }
    for (const auto& [label, tally] : scaledBeyond) {
        printTallyRow("> band, " + label, tally);
    }
}

// Times the offset measurement alone on pages 1920 wide, halved ones included, with the shift
// scaled to the frame: 120, 90 and 45 rows. With eight such pages, 25 runs each give 200 values
// per size.
void reportTiming(const std::vector<Source>& sources) {
    NullSink quiet;
    std::printf("\nTime of one offset measurement (5 band registrations): median wall-clock and "
                "thread CPU time\n\n");
    std::printf("| frame | runs | wall ms | CPU ms |\n|---|---:|---:|---:|\n");
    for (const Size& size : sizes) {
        std::vector<double> wallTimes;
        std::vector<double> cpuTimes;
        for (const Source& source : sources) {
            if (source.page->width() != 1920) {
                continue;
            }
            bench::PairRecipe recipe;
            recipe.regionWidth = size.width;
            recipe.regionHeight = size.height;
            recipe.shift = 120 * size.height / 800;
            const bench::FramePair pair = bench::cutPair(*source.page, recipe);
            for (int run = 0; run < 25; ++run) {
                // The CPU clock is read outside the two wall-clock readings, so its own cost does
                // not enter the wall time.
                const double cpuStart = threadCpuMilliseconds();
                const auto start = std::chrono::steady_clock::now();
                analysis::detectOffsetViaVision(pair.earlier->view(), pair.later->view(), 0, 0,
                                                quiet);
                const auto end = std::chrono::steady_clock::now();
                cpuTimes.push_back(threadCpuMilliseconds() - cpuStart);
                wallTimes.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
        }
        std::printf("| %dx%d | %zu | %.2f | %.2f |\n", size.width, size.height, wallTimes.size(),
                    medianMilliseconds(wallTimes), medianMilliseconds(cpuTimes));
    }
}

} // namespace

int main(int argc, char** argv) {
    // The flag counts only as the first argument; the directory then moves to second place.
    // Anything else in first place is taken as the directory.
    const bool timingOnly = argc > 1 && std::string(argv[1]) == "--timing-only";
    const int directoryArgument = timingOnly ? 2 : 1;
    const std::string directory =
        argc > directoryArgument ? argv[directoryArgument] : ZENTU_FRAMES_DIR;
    const std::vector<Source> sources = loadSources(directory);
    if (!timingOnly) {
        reportAccuracy(sources);
        reportScaledStream(sources);
    }
    reportTiming(sources);
    return 0;
}
