#include "app/entry.h"
#include "capture/make_platform.h"

#include <csignal>

int main(int argc, char** argv) {
    // A closed reply pipe is reported by write() and handled where the reply is written, whatever
    // signal disposition the host passed down.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv, argv + argc);
    zentu::FdDiagnostics log(2);
    const std::unique_ptr<zentu::Platform> platform = zentu::makePlatform(log);
    return zentu::runProcess(*platform, args, 0, 1, log);
}
