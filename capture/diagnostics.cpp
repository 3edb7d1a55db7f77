#include "capture/diagnostics.h"

#include <cerrno>
#include <unistd.h>

namespace zentu {

std::string diagnosticLine(std::string_view message) {
    std::string text;
    text.reserve(message.size() + 17);
    text.append("zentu-capture: ").append(message).push_back('\n');
    return text;
}

void FdDiagnostics::line(std::string_view message) {
    const std::string text = diagnosticLine(message);
    // One call for the whole line; a pipe takes up to PIPE_BUF bytes atomically. A longer line
    // is finished with further writes rather than lost.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void RecordingDiagnostics::line(std::string_view message) {
    std::lock_guard<std::mutex> hold(mutex_);
    text_ += diagnosticLine(message);
}

std::string RecordingDiagnostics::text() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return text_;
}

} // namespace zentu
