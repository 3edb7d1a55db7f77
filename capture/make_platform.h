#pragma once

#include "capture/diagnostics.h"
#include "capture/platform.h"
#include "capture/platform_settings.h"

#include <memory>

namespace zentu {

// The platform this process captures on: Wayland when WAYLAND_DISPLAY names a compositor that
// answers, else X11 through DISPLAY. The one place that knows which platforms exist. `log`
// receives the platform's once-per-process notices; `settings` reach the backends.
std::unique_ptr<Platform> makePlatform(DiagnosticSink& log, const PlatformSettings& settings = {});

} // namespace zentu
