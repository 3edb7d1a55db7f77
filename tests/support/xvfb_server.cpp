/*
 * Brings up X servers and the clients tests run on them, returning once each is ready for use.
 * startXServer gives the server the write end of a pipe and reads the display number from the
 * other end; XvfbServer builds its command line and goes through it. The resulting ":N" reaches
 * openbox, picom and one-shot programs through DISPLAY. Readiness of openbox and picom is judged
 * from outside, over a separate XConnection, within deadlines set by patience.
 */
#include "tests/support/xvfb_server.h"

#include "tests/support/x_connection.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zentu::test {

namespace {

// Reads what an X server writes to its -displayfd descriptor: the display number and a line
// feed. The pipe ends without a number when the server dies first.
std::string readDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    // One deadline covers the whole read, so a server that writes in pieces cannot stretch the
    // wait: each round polls only for the time left.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) {
            return {};
        }
        char chunk[32];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // Zero is the end of the pipe: poll reports the hang-up as ready and read then finds
        // nothing. Digits without their line feed are dropped, since the number could be
        // incomplete.
        if (n <= 0) {
            return {};
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

StartedXServer startXServer(ProcessOptions options) {
    int ends[2];
    // Close-on-exec keeps other children of the tests from inheriting the write end, which would
    // hold the pipe open after the server has died.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    options.passedFd = ends[1];
    StartedXServer server;
    try {
        server.process = std::make_unique<Process>(options);
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw;
    }
    // Only the server may hold the write end now, so a dying server ends the read.
    ::close(ends[1]);
    const std::string number = readDisplayNumber(ends[0], patience);
    ::close(ends[0]);
    server.display = number.empty() ? std::string() : ":" + number;
    return server;
}

XvfbServer::XvfbServer(std::vector<std::string> screens, std::vector<std::string> extraArguments) {
    ProcessOptions options;
    options.argv = {"/usr/bin/Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp"};
    for (std::size_t i = 0; i < screens.size(); ++i) {
        options.argv.insert(options.argv.end(), {"-screen", std::to_string(i), screens[i]});
    }
    options.argv.insert(options.argv.end(), extraArguments.begin(), extraArguments.end());
    // Xvfb's routine warnings (keymap compiler, font path) would only clutter the test log.
    options.stderrMode = StreamMode::discard;
    StartedXServer started = startXServer(std::move(options));
    server_ = std::move(started.process);
    if (started.display.empty()) {
        throw std::runtime_error("Xvfb did not report a display number");
    }
    display_ = started.display;
}

XvfbServer::~XvfbServer() {
    // openbox is a client of this server, so it goes first, while its connection still works.
    stopWindowManager();
    server_->stop();
}

void XvfbServer::kill() {
    stopWindowManager();
    ::kill(server_->pid(), SIGKILL);
    server_->waitExit();
}

void XvfbServer::startWindowManager() {
    if (windowManager_) {
        return;
    }
    ProcessOptions options;
    options.argv = {"/usr/bin/openbox", "--sm-disable"};
    options.environment = {{"DISPLAY", display_}};
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    windowManager_ = std::make_unique<Process>(options);
    XConnection connection(display_);
    if (!connection.waitForRootProperty("_NET_SUPPORTING_WM_CHECK", patience)) {
        // Emptying windowManager_ lets a later call start afresh instead of returning early.
        windowManager_.reset();
        throw std::runtime_error("openbox did not announce itself on " + display_);
    }
    // Why a probe: openbox announces itself before its start-up is over, and a window mapped in
    // that gap can stay unmanaged and unmapped for good. Once a fresh window gets a frame, every
    // later one will; a probe lost in the gap is followed by another.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!connection.probeWindowIsManaged(std::chrono::milliseconds{1000})) {
        // Checked only after a failed probe, so at least one is tried, and the loop can pass the
        // deadline by about one probe's second.
        if (std::chrono::steady_clock::now() > deadline) {
            windowManager_.reset();
            throw std::runtime_error("openbox on " + display_ + " does not manage windows");
        }
    }
}

void XvfbServer::stopWindowManager() {
    if (windowManager_) {
        windowManager_->stop();
        windowManager_.reset();
    }
}

int runWithDisplay(const std::string& display, const std::vector<std::string>& argv) {
    ProcessOptions options;
    options.argv = argv;
    // An empty argv makes at() throw std::out_of_range outside the try, so it reaches the caller
    // instead of becoming -1.
    options.argv.at(0) = "/usr/bin/" + argv.at(0);
    options.environment = {{"DISPLAY", display}};
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    try {
        Process program(options);
        const std::optional<ExitStatus> status = program.waitExit();
        // A program that exits with 3 gives 3; one ended by a signal has exited false and gives
        // -1, as does a wait without a status.
        return status && status->exited ? status->code : -1;
    } catch (const std::system_error&) {
        return -1;
    }
}

std::string unservedDisplay() {
    for (int number = 4242;; ++number) {
        const std::string n = std::to_string(number);
        // Either file alone rules a number out: with only /tmp/.X4242-lock present the next
        // candidate is 4243. Nothing reserves the number, so the answer holds only as of this
        // check.
        if (!pathExists("/tmp/.X11-unix/X" + n) && !pathExists("/tmp/.X" + n + "-lock")) {
            return ":" + n;
        }
    }
}

std::unique_ptr<Process> startCompositor(const std::string& display,
                                         const std::vector<std::string>& extraArguments) {
    ProcessOptions options;
    options.argv = {"/usr/bin/picom", "--backend", "xrender"};
    options.argv.insert(options.argv.end(), extraArguments.begin(), extraArguments.end());
    options.environment["DISPLAY"] = display;
    options.stdinMode = StreamMode::discard;
    options.stdoutMode = StreamMode::discard;
    options.stderrMode = StreamMode::discard;
    auto compositor = std::make_unique<Process>(options);
    XConnection x(display);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // picom takes the selection some time after its process starts, hence the polling every 20 ms.
    // On a timeout the throw destroys compositor, which ends the process.
    while (!x.selectionHasOwner("_NET_WM_CM_S0")) {
        if (std::chrono::steady_clock::now() >= deadline) {
            throw std::runtime_error("picom did not start on " + display);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return compositor;
}

} // namespace zentu::test
