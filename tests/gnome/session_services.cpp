/*
 * Polls for a path, turns a failed readiness check into an exception and launches a background
 * process with no stream attached.
 */
#include "tests/gnome/session_services.h"

#include <stdexcept>
#include <thread>

namespace zentu::test {

bool waitForPath(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // With an error code a lookup that fails counts as "not there yet" instead of throwing.
    std::error_code error;
    while (!std::filesystem::exists(path, error)) {
        // The clock is read only after a failed look, so a path already there succeeds even with a
        // zero timeout.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void requireUp(bool ready, const std::string& what) {
    if (!ready) {
        throw std::runtime_error(what + " did not come up");
    }
}

std::unique_ptr<Process>
startService(std::vector<std::string> argv,
             const std::map<std::string, std::optional<std::string>>& environment) {
    ProcessOptions options;
    options.argv = std::move(argv);
    options.environment = environment;
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    return std::make_unique<Process>(std::move(options));
}

} // namespace zentu::test
