#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zentu::test {

// How long a test waits for something that should happen at once before it calls it a failure.
// A bound against hangs, never a speed requirement.
inline constexpr std::chrono::milliseconds patience{15000};

// What a child does with one of its standard streams.
enum class StreamMode { pipe, inherit, discard };

// How to start a child process.
struct ProcessOptions {
    std::vector<std::string> argv;
    // Environment changes over the test's own: a value sets the variable, none removes it.
    std::map<std::string, std::optional<std::string>> environment;
    StreamMode stdinMode = StreamMode::pipe;
    StreamMode stdoutMode = StreamMode::pipe;
    StreamMode stderrMode = StreamMode::pipe;
    // A descriptor of the test's that the child receives as its descriptor 3.
    std::optional<int> passedFd;
};

// How a child ended.
struct ExitStatus {
    bool exited = false; // false: ended by a signal
    int code = 0;        // exit code, or the signal number
    bool operator==(const ExitStatus&) const = default;
};
// Readable form for failure messages: "exit 0", "signal 9".
std::string describe(const ExitStatus& status);
// Lets GoogleTest print an exit status.
void PrintTo(const ExitStatus& status, std::ostream* out);
// Shorthand for a normal exit with the given code.
inline ExitStatus exitCode(int code) {
    return {true, code};
}

// A child process with pipes to its standard streams. Reading waits on both output pipes at once
// (stderr is collected while stdout is read, so a chatty child never blocks), and writing to stdin
// keeps reading, so a child that answers while it is still being fed never deadlocks the test.
// The destructor kills the child by its pid if it still runs, and reaps it.
class Process {
  public:
    // Starts the child; throws std::system_error when it cannot be started.
    explicit Process(ProcessOptions options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    // Writes all bytes to the child's stdin; false when the child stopped reading or time ran out.
    bool writeStdin(std::string_view bytes, std::chrono::milliseconds timeout = patience);
    // Closes the child's stdin: the child sees the end of its input.
    void closeStdin();
    // Closes the test's read end of the child's stdout: the child's next write finds nobody.
    void closeStdout();

    // Exactly n bytes of stdout; none when stdout ended or time ran out first.
    std::optional<std::string> readStdoutExactly(std::size_t n,
                                                 std::chrono::milliseconds timeout = patience);
    // One line of stdout without its line feed; none when stdout ended or time ran out first.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout = patience);
    // Waits for the end of stdout and gives every byte not read yet.
    std::string readStdoutToEnd(std::chrono::milliseconds timeout = patience);
    // Everything the child wrote to stderr so far.
    const std::string& stderrSoFar() const { return stderr_; }
    // Waits until the child's stderr holds `text` (stdout is collected meanwhile); false when
    // stderr ended or time ran out first.
    bool awaitStderr(std::string_view text, std::chrono::milliseconds timeout = patience);

    // Waits until the child ends (its output pipes are then read to their end too); none when
    // time ran out first.
    std::optional<ExitStatus> waitExit(std::chrono::milliseconds timeout = patience);
    // Asks the child to end (SIGTERM), and kills it (SIGKILL) when it has not ended within the
    // grace period. Gives how it ended.
    ExitStatus stop(std::chrono::milliseconds gracePeriod = std::chrono::milliseconds{5000});

  private:
    using Clock = std::chrono::steady_clock;
    // Waits until one watched descriptor is ready or the deadline passes, then takes what is
    // there. With wantWritable, also returns when stdin can take more. False at the deadline.
    bool pump(Clock::time_point deadline, bool wantWritable = false);
    void readInto(int& fd, std::string& buffer);
    void reap();

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string stdout_;
    std::string stderr_;
    std::optional<ExitStatus> exitStatus_;
};

// Waits for a line of the process's stdout that starts with `prefix`, skipping others; none
// when time ran out or stdout ended.
std::optional<std::string> awaitLine(Process& process, const std::string& prefix,
                                     std::chrono::milliseconds timeout = patience);

} // namespace zentu::test
