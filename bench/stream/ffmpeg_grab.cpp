/*
 * Runs ffmpeg as a child process and keeps a live count of the frames it reports. start() gives
 * ffmpeg the write end of a pipe as its standard output, and the object it returns owns the
 * process and the read end. A reader thread takes the progress text apart and stores the latest
 * count in an atomic, which other threads can read without a lock. Destruction works backwards:
 * end ffmpeg, let the reader run dry, then close the pipe.
 */
#include "bench/stream/ffmpeg_grab.h"

#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zentu::bench {

std::unique_ptr<FfmpegGrab> FfmpegGrab::start(const std::string& display, int width, int height) {
    int ends[2];
    // Close-on-exec keeps both original ends out of spawned programs. The copy that dup2 makes on
    // descriptor 1 lacks the flag, so ffmpeg keeps just that one.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return nullptr;
    }
    std::vector<std::string> argv{"ffmpeg",
                                  "-nostdin",
                                  "-loglevel",
                                  "error",
                                  "-nostats",
                                  "-progress",
                                  "pipe:1",
                                  "-stats_period",
                                  "0.1",
                                  "-f",
                                  "x11grab",
                                  "-framerate",
                                  "60",
                                  "-video_size",
                                  std::to_string(width) + "x" + std::to_string(height),
                                  "-i",
                                  display + "+0,0",
                                  "-f",
                                  "rawvideo",
                                  "-y",
                                  "/dev/null"};
    // These point into the strings of `argv`, which must stay unchanged until the spawn returns.
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, "ffmpeg", &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the reader would never see the end of the pipe and the
    // destructor's join would hang.
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return nullptr;
    }
    return std::unique_ptr<FfmpegGrab>(new FfmpegGrab(pid, ends[0]));
}

// The thread starts in the initializer list and uses the other members at once; `reader_` is
// declared last, so they are ready.
FfmpegGrab::FfmpegGrab(pid_t pid, int progressFd)
    : pid_(pid), progressFd_(progressFd), reader_([this] { readProgress(); }) {}

FfmpegGrab::~FfmpegGrab() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // ffmpeg's end closes the pipe, which ends the reader.
    reader_.join();
    close(progressFd_);
}

void FfmpegGrab::readProgress() {
    std::string pending;
    char chunk[4096];
    for (ssize_t count; (count = read(progressFd_, chunk, sizeof chunk)) > 0;) {
        // A read may end in the middle of a line, so the rest waits in `pending`: "frame=1"
        // followed by "20\n" is stored as 120, not as 1.
        pending.append(chunk, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("frame=", 0) == 0) {
                frames_ = std::stol(line.substr(6));
            }
        }
    }
}

} // namespace zentu::bench
