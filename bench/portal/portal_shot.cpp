// One still capture through the desktop portal, as the helper makes it: connect, restore the
// screen cast from the saved token, take the monitor's first frame, write it as PNG. The
// whole-process figure of the portal benchmark.
//   portal_shot TOKEN_DIR WIDTH HEIGHT OUT.png

#include "capture/encode/png_encoder.h"
#include "capture/fd_write.h"
#include "capture/wayland/portal/portal_capture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace zentu;
    if (argc != 5) {
        std::fprintf(stderr, "usage: portal_shot TOKEN_DIR WIDTH HEIGHT OUT.png\n");
        return 2;
    }
    const Rect monitor{0, 0, std::atoi(argv[2]), std::atoi(argv[3])};
    auto capture = portal::PortalCapture::connect(portal::RestoreTokenStore(argv[1]));
    if (!capture) {
        std::fprintf(stderr, "%s\n", capture.error().localizedDescription().c_str());
        return 1;
    }
    Result<ImageRef> frame = (*capture)->grab(monitor);
    if (!frame) {
        std::fprintf(stderr, "%s\n", frame.error().localizedDescription().c_str());
        return 1;
    }
    const auto png = encodePNG((*frame)->view());
    const int fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = png && fd >= 0 && writeAll(fd, *png);
    if (fd >= 0) {
        ::close(fd);
    }
    return written ? 0 : 1;
}
