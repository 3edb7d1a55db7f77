/*
 * Turns a finished capture's outcome and a running capture's progress into JSON text. Both
 * functions fill an ordered object and dump it without indentation, so the text stays on one line
 * and its keys come out in the order they are assigned here.
 */
#include "scrolling/scroll_capture_record.h"

#include <nlohmann/json.hpp>

namespace zentu {

std::string scrollCaptureRecord(analysis::StopReason reason, int steps, int rows,
                                bool approximateSeams, ScrollDirection direction) {
    nlohmann::ordered_json record;
    record["stoppedBecause"] = analysis::reasonKey(reason);
    record["steps"] = steps;
    record["rows"] = rows;
    // Written only when true, so a record without the key reports no approximate seam.
    if (approximateSeams) {
        record["seams"] = "approximate";
    }
    // A record without the key is a downward page, as every record before sideways pages was.
    if (direction != ScrollDirection::down) {
        record["direction"] = directionWord(direction);
    }
    return record.dump();
}

std::string scrollProgressRecord(const ScrollProgress& progress) {
    nlohmann::ordered_json record;
    record["started"] = progress.started;
    record["steps"] = progress.steps;
    record["rows"] = progress.rows;
    record["maxRows"] = progress.maxRows;
    record["verified"] = progress.verified;
    record["lastShift"] = progress.lastShift;
    record["encodedBytes"] = progress.encodedBytes;
    return record.dump();
}

} // namespace zentu
