/*
 * Turns a signed scroll amount into a bounded count of wheel clicks, then gives it a direction.
 */
#include "capture/common/wheel_steps.h"

#include <algorithm>
#include <cstdlib>

namespace zentu {

int wheelClickCount(std::int32_t amount) {
    if (amount == 0) {
        return 0;
    }
    // Widened first: the magnitude of INT32_MIN does not fit in 32 bits.
    const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(amount));
    const std::int64_t rounded = (magnitude + unitsPerWheelClick / 2) / unitsPerWheelClick;
    // 180 gives (180 + 60) / 120 = 2; 59 gives 0, raised to 1.
    return static_cast<int>(std::clamp<std::int64_t>(rounded, 1, maxWheelClicks));
}

int wheelStepsFor(std::int32_t amount) {
    const int clicks = wheelClickCount(amount);
    return amount < 0 ? clicks : -clicks;
}

} // namespace zentu
