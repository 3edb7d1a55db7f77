/*
 * Moves length-prefixed replies both ways: readReplyFrame and sendCommand take them from a running
 * process, splitReplyFrames from bytes already collected, and framed builds the expected bytes. A
 * zero length is a valid frame with an empty payload, distinct from nullopt.
 */
#include "tests/support/reply_frames.h"

#include <cstdint>

namespace zentu::test {

std::optional<std::string> readReplyFrame(Process& server, std::chrono::milliseconds timeout) {
    const auto header = server.readStdoutExactly(4, timeout);
    if (!header) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    // The unsigned type keeps bytes from 0x80 up from sign-extending into the length; 00 00 01 02
    // gives 258.
    for (unsigned char byte : *header) {
        length = length << 8 | byte;
    }
    return server.readStdoutExactly(length, timeout);
}

std::optional<std::string> sendCommand(Process& server, std::string_view line,
                                       std::chrono::milliseconds timeout) {
    if (!server.writeStdin(std::string(line) + "\n", timeout)) {
        return std::nullopt;
    }
    return readReplyFrame(server, timeout);
}

std::optional<std::vector<std::string>> splitReplyFrames(std::string_view bytes) {
    std::vector<std::string> payloads;
    while (!bytes.empty()) {
        if (bytes.size() < 4) {
            return std::nullopt;
        }
        std::size_t length = 0;
        for (int i = 0; i < 4; ++i) {
            length = length << 8 | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
        }
        // Subtracting is sound because at least 4 bytes are left here, and it avoids a sum that
        // could wrap.
        if (bytes.size() - 4 < length) {
            return std::nullopt;
        }
        payloads.emplace_back(bytes.substr(4, length));
        bytes.remove_prefix(4 + length);
    }
    return payloads;
}

std::string framed(std::string_view payload) {
    // Each cast below keeps the low 8 bits, so 258 becomes 00 00 01 02.
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                      static_cast<char>(n >> 8), static_cast<char>(n)};
    frame.append(payload);
    return frame;
}

} // namespace zentu::test
