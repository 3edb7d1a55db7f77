// Runs several commands in turn, run after run (A, B, C, A, B, C, ...), so a machine whose load
// drifts weighs on each alike, and prints the wall time of each from spawn to exit: median,
// 90th percentile and the median's ratio to the first command's.
//   paired_runs RUNS OUTDIR NAME PROGRAM [ARG...] [--- NAME PROGRAM [ARG...]]...
// Each command's standard output goes to OUTDIR/NAME.out, its standard error to OUTDIR/NAME.err.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string name;
    std::vector<char*> argv;
    std::vector<double> milliseconds;
    int failures = 0;
};

double nowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One run: the wall time from spawning to reaping, or a negative value when it failed.
double runOnce(const Command& command, const std::string& outDir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string out = outDir + "/" + command.name + ".out";
    const std::string err = outDir + "/" + command.name + ".err";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const double start = nowMilliseconds();
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, command.argv[0], &actions, nullptr, command.argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    const double elapsed = nowMilliseconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::vector<Command> parseCommands(int argc, char** argv) {
    std::vector<Command> commands;
    for (int i = 3; i < argc; ++i) {
        if (commands.empty() || std::strcmp(argv[i], "---") == 0) {
            if (std::strcmp(argv[i], "---") == 0) {
                ++i;
            }
            if (i >= argc) {
                break;
            }
            commands.push_back({argv[i], {}, {}, 0});
            continue;
        }
        commands.back().argv.push_back(argv[i]);
    }
    for (Command& command : commands) {
        command.argv.push_back(nullptr);
    }
    return commands;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: paired_runs RUNS OUTDIR NAME PROGRAM [ARG...] [--- NAME "
                             "PROGRAM [ARG...]]...\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string outDir = argv[2];
    std::vector<Command> commands = parseCommands(argc, argv);
    for (int run = 0; run < runs; ++run) {
        for (Command& command : commands) {
            const double elapsed = runOnce(command, outDir);
            if (elapsed < 0) {
                ++command.failures;
            } else {
                command.milliseconds.push_back(elapsed);
            }
        }
    }
    const double reference = percentile(commands.front().milliseconds, 0.5);
    for (const Command& command : commands) {
        const double median = percentile(command.milliseconds, 0.5);
        std::printf("%s median %.2f p90 %.2f ratio %.2f failures %d\n", command.name.c_str(),
                    median, percentile(command.milliseconds, 0.9),
                    median > 0 ? reference / median : 0.0, command.failures);
    }
    return 0;
}
