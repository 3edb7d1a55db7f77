#include "app/entry.h"
#include "capture/x11/x11_platform.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    zentu::FdDiagnostics log(2);
    const std::unique_ptr<zentu::Platform> platform = zentu::x11::makeX11Platform();
    return zentu::runProcess(*platform, args, 0, 1, log);
}
