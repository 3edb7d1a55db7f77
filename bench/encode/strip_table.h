#pragma once

#include "bench/encode/frame_files.h"

#include <vector>

namespace zentu::bench {

// Prints a markdown table of PNG encode wall times (median and 90th percentile of `runs`) and
// sizes per frame for each number of deflate threads and strip size, on the cores this process
// may use (run it under taskset to see fewer).
void printStripTable(const std::vector<Frame>& frames, int runs);

} // namespace zentu::bench
