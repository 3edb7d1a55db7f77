#include "scrolling/scroll_capture_record.h"

#include <nlohmann/json.hpp>

namespace zentu {

std::string scrollCaptureRecord(analysis::StopReason reason, int steps, int rows) {
    nlohmann::ordered_json record;
    record["stoppedBecause"] = analysis::reasonKey(reason);
    record["steps"] = steps;
    record["rows"] = rows;
    return record.dump();
}

} // namespace zentu
