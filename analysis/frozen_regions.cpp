#include "analysis/frozen_regions.h"

#include "analysis/stretched_pair.h"

#include <algorithm>
#include <string>

namespace zentu::analysis {
namespace {

// A row whose mean channel difference is below this is frozen; above movedRowMean it has moved.
constexpr double frozenRowMean = 3.0;
constexpr double movedRowMean = 8.0;
// A column whose mean channel difference is above this belongs to the scrollbar.
constexpr double changedColumnMean = 15.0;
constexpr int maxHeaderRows = 400;
constexpr int maxScrollbarColumns = 40;
constexpr int scrollbarSampleRows = 30;

} // namespace

std::int16_t detectFrozenHeaderHeight(const ImageView& imageA, const ImageView& imageB,
                                      DiagnosticSink& log) {
    const auto pair = StretchedPair::make(imageA, imageB);
    if (!pair) {
        return 0;
    }
    const int width = pair->width();
    const int columnStep = std::max(4, width / 80);
    const int sampledColumns = (width - 1) / columnStep + 1;
    const int rowsExamined = std::min(pair->height() / 3, maxHeaderRows);

    int frozenRows = 0;
    for (int y = 0; y < rowsExamined; ++y) {
        std::int64_t sum = 0;
        for (int x = 0; x < width; x += columnStep) {
            sum += pair->channelDifference(x, y);
        }
        const double mean = static_cast<double>(sum) / (3.0 * sampledColumns);
        if (mean < frozenRowMean) {
            ++frozenRows;
        } else if (mean > movedRowMean) {
            break;
        }
        // Rows in between neither count nor stop the scan: anti-aliased edges of a header that
        // moved slightly should not end it early.
    }
    log.line("detected frozen header height: " + std::to_string(frozenRows) + "px");
    return static_cast<std::int16_t>(frozenRows);
}

std::int16_t detectScrollbarWidth(const ImageView& imageA, const ImageView& imageB,
                                  DiagnosticSink& log) {
    const auto pair = StretchedPair::make(imageA, imageB);
    if (!pair) {
        return 0;
    }
    const int width = pair->width();
    const std::int64_t height = pair->height();
    const int columnsExamined = std::min(width / 10, maxScrollbarColumns);

    int changedColumns = 0;
    for (int x = width - 1; x >= width - columnsExamined; --x) {
        std::int64_t sum = 0;
        for (int k = 0; k < scrollbarSampleRows; ++k) {
            sum += pair->channelDifference(x, static_cast<int>(k * height / scrollbarSampleRows));
        }
        if (static_cast<double>(sum) / (3.0 * scrollbarSampleRows) <= changedColumnMean) {
            break;
        }
        ++changedColumns;
    }
    if (changedColumns > 0) {
        log.line("detected scrollbar width: " + std::to_string(changedColumns) + "px");
    }
    return static_cast<std::int16_t>(changedColumns);
}

} // namespace zentu::analysis
