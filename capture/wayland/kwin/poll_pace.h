#pragma once

// How often a stream made of KWin screenshots looks at the screen. Pure, so the pace is tested
// without KWin.

#include <chrono>

namespace zentu::kwin {

// The least time between two screenshots of a stream, while the screen changes.
inline constexpr std::chrono::milliseconds screenshotPollInterval{100};
// The most time between two screenshots, after the screen has been still for a while.
inline constexpr std::chrono::milliseconds screenshotIdleInterval{1000};

// The wait before the next screenshot: `fastest` after a change, else half as long again as the
// last wait, at most the idle interval (and never less than `fastest`).
std::chrono::milliseconds nextPollWait(std::chrono::milliseconds fastest,
                                       std::chrono::milliseconds lastWait, bool changed);

} // namespace zentu::kwin
