#pragma once

#include "tests/support/process.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentu::test {

// Reads one server reply frame: a 4-byte big-endian payload length, then the payload. Gives the
// payload; none when stdout ended or time ran out before the whole frame came.
std::optional<std::string> readReplyFrame(Process& server,
                                          std::chrono::milliseconds timeout = patience);

// Writes one command line (a line feed is added) and reads its reply frame; none when the server
// stopped reading or no whole reply came in time.
std::optional<std::string> sendCommand(Process& server, std::string_view line,
                                       std::chrono::milliseconds timeout = patience);

// Splits bytes into the payloads of back-to-back frames; none when the bytes end inside a frame.
std::optional<std::vector<std::string>> splitReplyFrames(std::string_view bytes);

// The ok reply's payload is the single byte 01.
inline bool isOkReply(std::string_view payload) {
    return payload == std::string_view("\x01", 1);
}
// The error reply has no payload.
inline bool isErrorReply(std::string_view payload) {
    return payload.empty();
}
// The frame for a payload, as the server should write it: for comparing raw bytes.
std::string framed(std::string_view payload);

} // namespace zentu::test
