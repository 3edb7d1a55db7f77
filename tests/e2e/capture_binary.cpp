#include "tests/e2e/capture_binary.h"

namespace zentu::e2e {

std::string captureBinary() {
    return ZENTU_CAPTURE_BINARY;
}

std::unique_ptr<test::Process> startCapture(const std::optional<std::string>& display,
                                            std::vector<std::string> arguments,
                                            const std::optional<std::string>& waylandDisplay) {
    test::ProcessOptions options;
    options.argv = {captureBinary()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    // The session's own WAYLAND_DISPLAY would make the binary use the compositor the tests run in.
    options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", waylandDisplay}};
    return std::make_unique<test::Process>(options);
}

CaptureRun runCapture(const std::optional<std::string>& display, std::vector<std::string> arguments,
                      const std::string& input, const std::optional<std::string>& waylandDisplay,
                      std::chrono::milliseconds timeout) {
    auto process = startCapture(display, std::move(arguments), waylandDisplay);
    process->writeStdin(input);
    process->closeStdin();
    CaptureRun run;
    run.status = process->waitExit(timeout);
    if (!run.status) {
        process->stop();
    }
    run.out = process->readStdoutToEnd(std::chrono::milliseconds{0});
    run.err = process->stderrSoFar();
    return run;
}

} // namespace zentu::e2e
