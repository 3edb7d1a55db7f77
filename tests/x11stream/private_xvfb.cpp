/*
 * Spawns a virtual X server for the stream tests, learns its display number through a pipe and
 * points this process's DISPLAY at it. Connections opened without a display name therefore reach
 * this server, provided they are made after the constructor returns. Any failed start step throws.
 * A second entry point runs a helper program to its end with the same environment.
 */
#include "tests/x11stream/private_xvfb.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zentu::x11::test {

namespace {

// Bound on waiting for the server to come up; a guard against hangs, not a speed requirement.
constexpr int startPatienceMs = 15000;

// Borrows the strings' buffers, so the argument list must outlive the spawn call and not be
// changed in between.
std::vector<char*> argvPointers(std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// What Xvfb writes to its -displayfd descriptor: the display number and a line feed. Empty when
// the pipe ends or time runs out first.
std::string readDisplayNumber(int fd) {
    // One deadline covers the whole read, so output that arrives in pieces does not restart the
    // clock. If "9" and then "9\n" arrive, the loop runs twice and the result is "99".
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(startPatienceMs);
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        // Less than a millisecond left truncates to 0 and counts as expired. That check also keeps
        // a negative timeout, which means waiting forever, away from poll.
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char chunk[32];
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count <= 0) {
            return {};
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& screens,
                         const std::vector<std::string>& extraArguments) {
    int ends[2];
    // Both ends close on exec; the child keeps just the copy that the spawn action makes as
    // descriptor 3, the number named in the arguments.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp"};
    for (std::size_t index = 0; index < screens.size(); ++index) {
        argv.insert(argv.end(), {"-screen", std::to_string(index), screens[index]});
    }
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    // The child gets the pipe's write end as descriptor 3 and no output of its own: Xvfb's
    // routine warnings would only clutter the test log.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> pointers = argvPointers(argv);
    const int failed = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Once the parent's write end is closed, a server that dies early ends the pipe, and the read
    // returns without using up the whole wait.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        throw std::runtime_error("cannot start Xvfb");
    }
    const std::string number = readDisplayNumber(ends[0]);
    close(ends[0]);
    if (number.empty()) {
        // The destructor does not run when a constructor throws, so the child has to be ended and
        // reaped here.
        kill();
        throw std::runtime_error("Xvfb did not report a display number");
    }
    display_ = ":" + number;
    setenv("DISPLAY", display_.c_str(), 1);
}

PrivateXvfb::~PrivateXvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

void PrivateXvfb::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Tells the destructor that the child is already reaped. display_ and DISPLAY keep the old
        // name.
        pid_ = -1;
    }
}

int runProgram(const std::vector<std::string>& argv) {
    std::vector<std::string> copy = argv;
    std::vector<char*> pointers = argvPointers(copy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed =
        posix_spawnp(&pid, copy[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return -1;
    }
    int status = 0;
    // A program ended by a signal has no exit status and is reported as -1, like one that could
    // not be spawned.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace zentu::x11::test
