/*
 * Drives a child process by lines: it reports its window id, then answers commands on stdin with
 * "done" on stdout. setColor and hide take the next line as their answer, so event lines still
 * waiting must be taken with readLine first.
 */
#include "tests/support/test_window.h"

#include <cstdio>
#include <stdexcept>

namespace zentu::test {

std::string testWindowBinary() {
    return ZENTU_TESTWIN_BINARY;
}

TestWindow::TestWindow(const std::string& display, std::vector<std::string> arguments) {
    ProcessOptions options;
    options.argv = {testWindowBinary()};
    options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
    options.environment = {{"DISPLAY", display}};
    process_ = std::make_unique<Process>(options);
    const auto line = process_->readLine();
    unsigned int id = 0;
    // A line "ready 0x1a" gives id 26. The process is stopped here because the destructor does not
    // run when a constructor throws.
    if (!line || std::sscanf(line->c_str(), "ready 0x%x", &id) != 1) {
        process_->stop();
        throw std::runtime_error("zentu-testwin did not get ready: " + line.value_or("(no line)") +
                                 " " + process_->stderrSoFar());
    }
    id_ = id;
}

// Asks the client to quit first; stop is the fallback when the write fails or no exit follows
// within 2 seconds.
TestWindow::~TestWindow() {
    if (process_->writeStdin("quit\n", std::chrono::milliseconds{1000})) {
        process_->closeStdin();
        if (process_->waitExit(std::chrono::milliseconds{2000})) {
            return;
        }
    }
    process_->stop();
}

bool TestWindow::setColor(std::uint32_t rgb) {
    char command[32];
    std::snprintf(command, sizeof command, "color %06X\n", rgb);
    return process_->writeStdin(command) && process_->readLine() == "done";
}

bool TestWindow::hide() {
    return process_->writeStdin("hide\n") && process_->readLine() == "done";
}

std::optional<std::string> TestWindow::readLine(std::chrono::milliseconds timeout) {
    return process_->readLine(timeout);
}

} // namespace zentu::test
