#pragma once

// CPU time and resident memory of this process and of child processes.

#include <optional>
#include <sys/types.h>

namespace zentu::bench {

// User plus system CPU time this process has used so far (every thread), in seconds.
double processCpuSeconds();

// User plus system CPU time a running process has used so far, from /proc/PID/stat; none when
// it cannot be read.
std::optional<double> otherProcessCpuSeconds(pid_t pid);

// This process's resident set size in KiB, from /proc/self/statm.
long residentKib();

} // namespace zentu::bench
