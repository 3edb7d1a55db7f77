#include "server_session.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <thread>

namespace zentu::e2e {

std::vector<std::uint32_t> displayIds(const std::string& display) {
    const CaptureRun run = runCapture(display, {"--displaylist"});
    std::vector<std::uint32_t> ids;
    for (const auto& entry : nlohmann::json::parse(run.out)) {
        ids.push_back(entry.at("id").get<std::uint32_t>());
    }
    return ids;
}

bool waitForStderr(ServerSession& server, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + test::patience;
    while (std::chrono::steady_clock::now() < deadline) {
        // Asking for more stdout than will ever come pumps both pipes for 20 ms; whatever stdout
        // arrives stays buffered for the next read.
        (void)server.process().readStdoutExactly(std::size_t{1} << 40,
                                                 std::chrono::milliseconds(20));
        if (server.stderrSoFar().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace zentu::e2e
