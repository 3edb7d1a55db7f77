#include "app/entry.h"
#include "app/process_options.h"
#include "capture/make_platform.h"

#include <csignal>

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
    return zentu::runProcess(connect, args, 0, 1, log);
}
