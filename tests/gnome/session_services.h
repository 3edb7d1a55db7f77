#pragma once

// What setting up a private test desktop (GNOME's, KDE's) needs again and again.

#include "tests/support/process.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentu::test {

// Waits until `path` exists; false when time ran out.
bool waitForPath(const std::filesystem::path& path, std::chrono::milliseconds timeout);

// Throws std::runtime_error("<what> did not come up") unless `ready`.
void requireUp(bool ready, const std::string& what);

// Starts one service of the desktop with the session's environment, its standard streams
// discarded; it is stopped by its process id when the owner goes.
std::unique_ptr<Process>
startService(std::vector<std::string> argv,
             const std::map<std::string, std::optional<std::string>>& environment);

} // namespace zentu::test
