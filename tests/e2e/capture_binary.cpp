#include "tests/e2e/capture_binary.h"

namespace zentu::e2e {

std::string captureBinary() {
    return ZENTU_CAPTURE_BINARY;
}

std::unique_ptr<test::Process> startCapture(const std::optional<std::string>& display,
                                            std::vector<std::string> arguments) {
    test::ProcessOptions options;
    options.argv = {captureBinary()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    // WAYLAND_DISPLAY would make the binary use the compositor of the session the tests run in.
    options.environment = {{"DISPLAY", display}, {"WAYLAND_DISPLAY", std::nullopt}};
    return std::make_unique<test::Process>(options);
}

CaptureRun runCapture(const std::optional<std::string>& display, std::vector<std::string> arguments,
                      const std::string& input) {
    auto process = startCapture(display, std::move(arguments));
    process->writeStdin(input);
    process->closeStdin();
    CaptureRun run;
    run.status = process->waitExit();
    if (!run.status) {
        process->stop();
    }
    run.out = process->readStdoutToEnd(std::chrono::milliseconds{0});
    run.err = process->stderrSoFar();
    return run;
}

} // namespace zentu::e2e
