/*
 * Runs a child program and talks to it over pipes from a single thread. The constructor sets up
 * the pipes, spawns the child and opens a pid descriptor; after that the waiting methods loop on
 * pump(), which polls these descriptors, appends output to the stdout_ and stderr_ buffers and
 * reaps the child when it ends. Readers take from the buffers and not from the pipes, so what one
 * call collects can serve a later one. A descriptor of -1 means closed or not piped, and once
 * exitStatus_ is set the pid must not be signalled again.
 */
#include "tests/support/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace zentu::test {

namespace {

[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Resetting to -1 makes a second call harmless; by then the number may belong to another open
// file.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The test's environment with the requested changes.
std::vector<std::string>
childEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
    // Changed names are left out of the copy and added afterwards. With HOME set to /tmp/p and
    // SWAYSOCK set to none, the inherited entries of both go and only HOME=/tmp/p comes back.
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (changes.find(name) == changes.end()) {
            result.push_back(text);
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            result.push_back(name + "=" + *value);
        }
    }
    return result;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn;
// the closing null marks the end of the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Owns a posix_spawn file-action list.
class FileActions {
  public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

std::string describe(const ExitStatus& status) {
    return (status.exited ? "exit " : "signal ") + std::to_string(status.code);
}

void PrintTo(const ExitStatus& status, std::ostream* out) {
    *out << describe(status);
}

Process::Process(ProcessOptions options) {
    // A child that closes its stdin early must fail a write, not kill the test with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);

    FileActions actions;
    int childEnds[3] = {-1, -1, -1};
    int* parentEnds[3] = {&stdinFd_, &stdoutFd_, &stderrFd_};
    const StreamMode modes[3] = {options.stdinMode, options.stdoutMode, options.stderrMode};
    auto closeChildEnds = [&] {
        for (int& fd : childEnds) {
            closeFd(fd);
        }
    };
    // An inherited stream matches neither branch, so the child keeps the test's own descriptor of
    // that number.
    for (int stream = 0; stream < 3; ++stream) {
        if (modes[stream] == StreamMode::pipe) {
            int ends[2];
            // Close-on-exec keeps the original ends out of the child. If it inherited the write
            // end of its own stdin, closeStdin() would never give it an end of input.
            if (pipe2(ends, O_CLOEXEC) != 0) {
                closeChildEnds();
                throwErrno("pipe2");
            }
            // The child reads stdin from the read end and writes its outputs to the write end.
            childEnds[stream] = stream == 0 ? ends[0] : ends[1];
            *parentEnds[stream] = stream == 0 ? ends[1] : ends[0];
            // Only the test's end becomes non-blocking: readInto() reads until nothing is left,
            // and writeStdin() must not hang on a full pipe.
            fcntl(*parentEnds[stream], F_SETFL, O_NONBLOCK);
            posix_spawn_file_actions_adddup2(actions.get(), childEnds[stream], stream);
        } else if (modes[stream] == StreamMode::discard) {
            posix_spawn_file_actions_addopen(actions.get(), stream, "/dev/null",
                                             stream == 0 ? O_RDONLY : O_WRONLY, 0);
        }
    }
    int passed = -1;
    if (options.passedFd) {
        // dup2 onto the same number would keep close-on-exec set, so go through a fresh copy.
        passed = fcntl(*options.passedFd, F_DUPFD_CLOEXEC, 10);
        // The copy is numbered 10 or higher, so the dup2 calls onto 0 to 2 cannot overwrite it.
        // This action comes after them because a pipe's child end may itself be number 3.
        posix_spawn_file_actions_adddup2(actions.get(), passed, 3);
    }

    std::vector<std::string> argv = options.argv;
    std::vector<std::string> environment = childEnvironment(options.environment);
    auto argvPointers = pointers(argv);
    auto environmentPointers = pointers(environment);
    // posix_spawn does not search PATH, so argv[0] must be a path. It returns its error number and
    // does not report through errno.
    const int error = posix_spawn(&pid_, argv.at(0).c_str(), actions.get(), nullptr,
                                  argvPointers.data(), environmentPointers.data());
    // If the test kept a write end of the child's output, reading would never reach the end.
    closeChildEnds();
    closeFd(passed);
    if (error != 0) {
        // No destructor runs for a constructor that throws, so the test's ends are closed here.
        closeFd(stdinFd_);
        closeFd(stdoutFd_);
        closeFd(stderrFd_);
        throw std::system_error(error, std::generic_category(), "cannot start " + argv[0]);
    }
    // A descriptor that becomes readable when the child ends, so waits can poll it with the pipes.
    // (glibc 2.36's <sys/pidfd.h> lacks C++ linkage, hence the raw system call.)
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidFd_ < 0) {
        throwErrno("pidfd_open");
    }
}

Process::~Process() {
    // Until it is reaped, even a dead child keeps its pid reserved, so the signal cannot reach an
    // unrelated process.
    if (!exitStatus_) {
        ::kill(pid_, SIGKILL);
        reap();
    }
    closeFd(stdinFd_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
    closeFd(pidFd_);
}

// Drains the pipe until it would block. At the end of the stream or on a read error it closes the
// descriptor, and the resulting -1 is how the waiting methods learn that no more will come.
void Process::readInto(int& fd, std::string& buffer) {
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            closeFd(fd);
        }
        return;
    }
}

// Blocks until the child has ended, so it is called only after SIGKILL or once pidFd_ is readable.
// A child killed by SIGKILL gives {false, 9}.
void Process::reap() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus_ = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status)}
                                    : ExitStatus{false, WTERMSIG(status)};
}

// True does not promise new output: the child may have ended, stdin may have room or a signal may
// have interrupted the poll. Callers therefore test their own condition again after each call.
bool Process::pump(Clock::time_point deadline, bool wantWritable) {
    pollfd fds[4];
    nfds_t count = 0;
    auto watch = [&](int fd, short events) {
        if (fd >= 0) {
            fds[count++] = {fd, events, 0};
        }
    };
    watch(stdoutFd_, POLLIN);
    watch(stderrFd_, POLLIN);
    // The pid descriptor stays readable after the child's end; watching it further would make
    // every poll return at once.
    if (!exitStatus_) {
        watch(pidFd_, POLLIN);
    }
    if (wantWritable) {
        watch(stdinFd_, POLLOUT);
    }
    if (count == 0) {
        return false;
    }
    // A deadline already passed becomes a timeout of 0, which still takes output that is waiting.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int ready = ::poll(fds, count, static_cast<int>(std::max<long long>(0, left)));
    if (ready <= 0) {
        return ready < 0 && errno == EINTR;
    }
    for (nfds_t i = 0; i < count; ++i) {
        // Checks for more than POLLIN, since a pipe whose writers are gone may report only
        // POLLHUP; the read then finds the end.
        if (fds[i].revents == 0) {
            continue;
        }
        if (fds[i].fd == stdoutFd_) {
            readInto(stdoutFd_, stdout_);
        } else if (fds[i].fd == stderrFd_) {
            readInto(stderrFd_, stderr_);
        } else if (fds[i].fd == pidFd_) {
            reap();
        }
    }
    return true;
}

// Writes first and pumps only when the pipe is full. If 65536 of 100000 bytes fit, the other 34464
// wait until the child reads, while its output is collected.
bool Process::writeStdin(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        if (stdinFd_ < 0) {
            return false;
        }
        const ssize_t n = ::write(stdinFd_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        // A child that closed its stdin shows up here as EPIPE.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        if (!pump(deadline, true)) {
            return false;
        }
    }
    return true;
}

void Process::closeStdin() {
    closeFd(stdinFd_);
}

// The child inherits the ignored SIGPIPE, so unless it changes that, its next write fails with
// EPIPE and does not kill it.
void Process::closeStdout() {
    closeFd(stdoutFd_);
}

// On failure nothing is removed: a partial answer stays buffered for a later read.
std::optional<std::string> Process::readStdoutExactly(std::size_t n,
                                                      std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (stdout_.size() < n) {
        if (stdoutFd_ < 0 || !pump(deadline)) {
            if (stdout_.size() >= n) {
                break;
            }
            return std::nullopt;
        }
    }
    std::string bytes = stdout_.substr(0, n);
    stdout_.erase(0, n);
    return bytes;
}

// A last line without a line feed is not returned but stays for readStdoutToEnd(). From "a\nbc"
// this takes "a" and leaves "bc".
std::optional<std::string> Process::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (stdout_.find('\n') == std::string::npos) {
        if (stdoutFd_ < 0 || !pump(deadline)) {
            if (stdout_.find('\n') != std::string::npos) {
                break;
            }
            return std::nullopt;
        }
    }
    const auto end = stdout_.find('\n');
    std::string line = stdout_.substr(0, end);
    stdout_.erase(0, end + 1);
    return line;
}

// Searches all stderr since the start and consumes nothing, so text that arrived earlier matches
// at once.
bool Process::awaitStderr(std::string_view text, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (stderr_.find(text) == std::string::npos) {
        if (stderrFd_ < 0 || !pump(deadline)) {
            return stderr_.find(text) != std::string::npos;
        }
    }
    return true;
}

// When time runs out it returns what has arrived, with nothing to tell that from a complete
// output.
std::string Process::readStdoutToEnd(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (stdoutFd_ >= 0 && pump(deadline)) {
    }
    return std::exchange(stdout_, {});
}

std::optional<ExitStatus> Process::waitExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Output can still sit in the pipes after the child ends, so both must close too. If a
    // grandchild holds one open, the wait lasts until the deadline and still returns the status.
    while (!exitStatus_ || stdoutFd_ >= 0 || stderrFd_ >= 0) {
        if (!pump(deadline)) {
            break;
        }
    }
    return exitStatus_;
}

std::optional<std::string> awaitLine(Process& process, const std::string& prefix,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Skipped lines are consumed, and each read gets only the time that remains, so many unwanted
    // lines cannot extend the wait.
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        std::optional<std::string> line = process.readLine(left);
        if (!line || line->rfind(prefix, 0) == 0) {
            return line;
        }
    }
}

ExitStatus Process::stop(std::chrono::milliseconds gracePeriod) {
    if (!exitStatus_) {
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + gracePeriod;
        // Pumping keeps emptying the output pipes, so a child blocked on a full one can still
        // finish its shutdown.
        while (!exitStatus_ && pump(deadline)) {
        }
    }
    if (!exitStatus_) {
        ::kill(pid_, SIGKILL);
        reap();
    }
    return *exitStatus_;
}

} // namespace zentu::test
