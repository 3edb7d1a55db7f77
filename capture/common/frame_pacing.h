#pragma once

// How often a live stream may take a frame: the least time between two frames, and the grid the
// frames keep to while the screen keeps changing.

#include <chrono>

namespace zentu {

using StreamClock = std::chrono::steady_clock;

// The least time between two frames for a minimum frame interval given in seconds: none for zero,
// a negative number or one that is not finite; beyond a minute counts as a minute.
StreamClock::duration frameInterval(double seconds);

// When the next frame may be taken, as the frame planned for `planned` is taken at `now`: one
// interval after the plan, so a thread woken a little late does not push every later frame back
// and the rate holds at the cap; yet at least three quarters of an interval after `now`, so two
// frames are never back to back and a change after a quiet spell starts a new grid.
StreamClock::time_point nextFrameTime(StreamClock::time_point planned, StreamClock::time_point now,
                                      StreamClock::duration interval);

} // namespace zentu
