#include "app/entry.h"
#include "app/process_options.h"
#include "capture/make_platform.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    // A closed reply pipe is reported by write() and handled where the reply is written, whatever
    // signal disposition the host passed down.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    zentu::FdDiagnostics log(2);
    std::unique_ptr<zentu::Platform> platform;
    const zentu::PlatformSettings settings{.appId = zentu::scanOptions(args).options.appId};
    const auto connect = [&]() -> zentu::Platform& {
        platform = zentu::makePlatform(log, settings);
        return *platform;
    };
    const int status = zentu::runProcess(connect, args, 0, 1, log);
    if (zentu::mayExitWithoutTeardown(args)) {
        // Every reply and diagnostic went out through write(2), so nothing is left to flush but
        // stdio, just in case; the X connection, its shared memory and the threads go with the
        // process. Unmapping, detaching and disconnecting first only made the process end later.
        std::fflush(nullptr);
        _exit(status);
    }
    return status;
}
