#pragma once

#include "tests/support/process.h"

#include <string>

namespace zentu::e2e {

// How far the movements a follow capture told so far took the view, in pixels towards the later
// content (down and right count up, up and left down), and how many lines told them.
struct FollowedSoFar {
    int net = 0;
    int movements = 0;
};

// Reads the follow capture's movement lines in its standard error.
FollowedSoFar followedSoFar(const std::string& log);

// Waits until the movements the follow capture tells take the view to `net` pixels: a scroll
// drawn over several frames (a busy machine) is followed as several movements, which add up.
// False when the movements pass it, or stop short of it for the test's patience.
bool awaitFollowedTo(test::Process& capture, int net);

} // namespace zentu::e2e
