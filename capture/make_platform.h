#pragma once

#include "capture/platform.h"

#include <memory>

namespace zentu {

// The platform this process captures on. The one place that knows which platforms exist.
std::unique_ptr<Platform> makePlatform();

} // namespace zentu
