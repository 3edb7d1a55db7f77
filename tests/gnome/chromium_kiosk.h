#pragma once

// Chromium in a kiosk window, started by the GNOME tests on mutter or, for a reference rendering,
// on an Xvfb screen of their own.

#include "tests/support/process.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace zentu::test {

// Chromium showing the url in a kiosk window of width x height (layout pixels) with the fresh
// profile directory, in the environment given: on X11 when `onX11` (the DISPLAY of `environment`),
// else natively on the desktop's compositor. `deviceScale` other than 1 is forced on X11, where
// nothing else gives it; on the compositor Chromium takes the monitor's. Ended by its pid when
// the process goes.
std::unique_ptr<Process>
startChromiumKiosk(const std::string& url, const std::string& profile, int width, int height,
                   std::map<std::string, std::optional<std::string>> environment, bool onX11,
                   double deviceScale = 1.0);

} // namespace zentu::test
