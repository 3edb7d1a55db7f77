#include "scrolling/scroll_capture_record.h"

#include "capture/encode/png_chunks.h"

#include <nlohmann/json.hpp>

namespace zentu {

std::string scrollCaptureRecord(analysis::StopReason reason, int steps, int rows) {
    nlohmann::ordered_json record;
    record["stoppedBecause"] = analysis::reasonKey(reason);
    record["steps"] = steps;
    record["rows"] = rows;
    return record.dump();
}

bool attachScrollCaptureRecord(EncodedImage& png, analysis::StopReason reason, int steps,
                               int rows) {
    return png::insertTextBeforeEnd(png, scrollCaptureKeyword,
                                    scrollCaptureRecord(reason, steps, rows));
}

} // namespace zentu
