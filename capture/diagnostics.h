#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace zentu {

// Where diagnostic lines go: "zentu-capture: " + message + line feed, each written whole.
class DiagnosticSink {
  public:
    virtual ~DiagnosticSink() = default;
    virtual void line(std::string_view message) = 0;
};

// Writes each line to a descriptor (standard error) with a single write call, so lines from the
// capture thread and the command loop never interleave mid-line.
class FdDiagnostics final : public DiagnosticSink {
  public:
    explicit FdDiagnostics(int fd = 2) : fd_(fd) {}
    void line(std::string_view message) override;

  private:
    int fd_;
};

// Keeps the lines in memory, for tests.
class RecordingDiagnostics final : public DiagnosticSink {
  public:
    void line(std::string_view message) override;
    // Everything written so far, each line with its prefix and line feed.
    std::string text() const;

  private:
    mutable std::mutex mutex_;
    std::string text_;
};

// The full line as it appears on standard error.
std::string diagnosticLine(std::string_view message);

} // namespace zentu
