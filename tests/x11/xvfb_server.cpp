/*
 * Runs a virtual X server and helper programs as child processes. The server's constructor forks,
 * then blocks on a pipe until the child reports a display number or closes its end; the resulting
 * display string is what callers pass on to the helper programs, so the server has to come first.
 * Owners send SIGTERM to their child by pid and then reap it, while the one-shot runner waits for
 * the program's own exit.
 */
#include "xvfb_server.h"

#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentu::x11::testing {

namespace {

// Replaces the child's standard output and error with /dev/null: Xvfb and xrandr chatter.
void silenceChild() {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
}

// The pointers borrow the strings' own buffers, so the vector passed in must stay alive and
// unchanged until exec. The closing null ends the list, as exec requires.
std::vector<char*> argvOf(std::vector<std::string>& arguments) {
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

XvfbServer::XvfbServer(const std::vector<std::string>& screens,
                       const std::vector<std::string>& extraArguments) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // The empty third element is filled in by the child, which alone knows its descriptor number.
    std::vector<std::string> arguments{"Xvfb", "-displayfd", "", "-noreset", "-nolisten", "tcp"};
    for (std::size_t index = 0; index < screens.size(); ++index) {
        arguments.insert(arguments.end(), {"-screen", std::to_string(index), screens[index]});
    }
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    pid_ = fork();
    if (pid_ == 0) {
        // The write end must survive exec: a fresh descriptor without close-on-exec.
        const int reportFd = dup(fds[1]);
        arguments[2] = std::to_string(reportFd);
        silenceChild();
        std::vector<char*> argv = argvOf(arguments);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // While the parent held a write end, the read below could not see end of file if the child
    // died early, as it does with 127 when exec fails.
    close(fds[1]);
    std::string number;
    char byte = 0;
    while (pid_ > 0 && read(fds[0], &byte, 1) == 1 && byte != '\n') {
        number.push_back(byte);
    }
    close(fds[0]);
    if (!number.empty()) {
        display_ = ":" + number;
    }
}

XvfbServer::~XvfbServer() {
    stop();
}

void XvfbServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        // Makes a later call, such as the destructor's, do nothing instead of signalling a pid
        // that may have been reused.
        pid_ = -1;
    }
}

namespace {

// Starts /usr/bin/<argv[0]> with DISPLAY (and HOME, which some programs insist on) set for it
// alone.
pid_t spawnWithDisplay(const std::string& display, const std::vector<std::string>& argv) {
    std::vector<std::string> arguments = argv;
    std::string displayVariable = "DISPLAY=" + display;
    std::string homeVariable = "HOME=/tmp";
    const pid_t pid = fork();
    if (pid == 0) {
        silenceChild();
        std::vector<char*> args = argvOf(arguments);
        // This is the child's whole environment. PATH is not in it, hence the full path below.
        char* environment[] = {displayVariable.data(), homeVariable.data(), nullptr};
        execve(("/usr/bin/" + arguments[0]).c_str(), args.data(), environment);
        _exit(127);
    }
    return pid;
}

} // namespace

DisplayProgram::DisplayProgram(const std::string& display, const std::vector<std::string>& argv)
    : pid_(spawnWithDisplay(display, argv)) {}

DisplayProgram::~DisplayProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

int runWithDisplay(const std::string& display, const std::vector<std::string>& argv) {
    const pid_t pid = spawnWithDisplay(display, argv);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace zentu::x11::testing
