#include "app/entry.h"
#include "capture/x11/stream/x11_platform_with_streams.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    zentu::FdDiagnostics log(2);
    const std::unique_ptr<zentu::Platform> platform = zentu::x11::makeX11PlatformWithStreams();
    return zentu::runProcess(*platform, args, 0, 1, log);
}
