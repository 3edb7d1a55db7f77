// Arbitrary command text through the server's line handling and dispatch, over the fake platform
// with short waits. Every non-blank line must get exactly one well-formed reply frame.

#include "capture/fake/fake_platform.h"
#include "protocol/line_splitter.h"
#include "server/command_server.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Counts whole frames in the written bytes; traps on a torn frame.
std::size_t countFrames(int fd) {
    const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
    std::vector<std::uint8_t> bytes(size);
    if (size > 0) {
        check(::pread(fd, bytes.data(), size, 0) == static_cast<ssize_t>(size));
    }
    std::size_t frames = 0;
    std::size_t pos = 0;
    while (pos < size) {
        check(pos + 4 <= size);
        const std::size_t length = (std::size_t{bytes[pos]} << 24) |
                                   (std::size_t{bytes[pos + 1]} << 16) |
                                   (std::size_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
        pos += 4 + length;
        check(pos <= size);
        ++frames;
    }
    return frames;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) {
        return 0;
    }
    zentu::fake::FakePlatform platform;
    platform.maxOutputPixels = 1 << 16;
    zentu::RecordingDiagnostics log;
    zentu::ScrollAnalysisState analysis;
    const int in = ::memfd_create("commands", 0);
    const int out = ::memfd_create("replies", 0);
    check(::write(in, data, size) == static_cast<ssize_t>(size));
    ::lseek(in, 0, SEEK_SET);

    zentu::ServerEnvironment environment{platform, in, out, log, analysis};
    environment.limits = zentu::WaitLimits{0.002, 0.002, 0.001, 0.01, 0.01, 0.01};
    zentu::runServer(environment);

    // Lines as the reader sees them: split at line feeds, a carriage return before one (or at
    // the end of the input) dropped.
    std::size_t expectedReplies = 0;
    std::string line;
    const auto countLine = [&]() {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!zentu::splitCommandLine(line).empty()) {
            ++expectedReplies;
        }
        line.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            countLine();
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    if (!line.empty()) {
        countLine();
    }
    check(countFrames(out) == expectedReplies);
    ::close(in);
    ::close(out);
    return 0;
}
