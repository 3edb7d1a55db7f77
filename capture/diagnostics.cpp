#include "capture/diagnostics.h"

#include "capture/fd_write.h"

namespace zentu {

std::string diagnosticLine(std::string_view message) {
    std::string text;
    text.reserve(message.size() + 17);
    text.append("zentu-capture: ").append(message).push_back('\n');
    return text;
}

void FdDiagnostics::line(std::string_view message) {
    // One call for the whole line (a pipe takes up to PIPE_BUF bytes at once), so lines from the
    // capture thread and the command loop never interleave; a longer line is finished, not lost.
    writeAll(fd_, diagnosticLine(message));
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
