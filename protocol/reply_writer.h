#pragma once

#include "capture/diagnostics.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace zentu {

// The 4-byte big-endian length that starts every reply frame.
std::array<std::uint8_t, 4> frameHeader(std::uint32_t payloadBytes);

// Writes reply frames straight to a descriptor (standard output in server mode): a 4-byte
// big-endian payload length, then the payload. Every byte is delivered before a call returns,
// across partial writes and interrupted calls, so a reply is complete on the pipe at once.
class ReplyWriter {
  public:
    ReplyWriter(int fd, DiagnosticSink& log) : fd_(fd), log_(log) {}

    // A data reply whose payload is the given pieces, back to back.
    void writeFrame(std::initializer_list<std::span<const std::uint8_t>> pieces);
    void writeFrame(std::span<const std::uint8_t> payload) { writeFrame({payload}); }
    // The diagnostic line, then the error reply 00 00 00 00.
    void writeError(std::string_view message);
    // The ok reply 00 00 00 01 01.
    void writeOk();
    // True once a write failed: the host closed its end, and no later reply can reach it.
    bool hostGone() const { return hostGone_; }

  private:
    void writeAll(std::span<const std::uint8_t> bytes);

    int fd_;
    DiagnosticSink& log_;
    bool hostGone_ = false;
};

} // namespace zentu
