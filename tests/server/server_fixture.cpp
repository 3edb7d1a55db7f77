/*
 * Cuts a captured reply stream back into payloads, reading four length bytes, high byte first, and
 * then that many bytes, and fails the running test on a truncated frame or leftover bytes.
 */
#include "server_fixture.h"

namespace zentu::testing {

std::vector<Bytes> splitFrames(const Bytes& stream) {
    std::vector<Bytes> frames;
    std::size_t pos = 0;
    while (pos + 4 <= stream.size()) {
        const std::size_t length =
            (std::size_t{stream[pos]} << 24) | (std::size_t{stream[pos + 1]} << 16) |
            (std::size_t{stream[pos + 2]} << 8) | std::size_t{stream[pos + 3]};
        pos += 4;
        EXPECT_LE(pos + length, stream.size()) << "truncated frame";
        // EXPECT_LE records the failure but carries on, so this break is what keeps the copy below
        // inside the stream.
        if (pos + length > stream.size()) {
            break;
        }
        frames.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                            stream.begin() + static_cast<std::ptrdiff_t>(pos + length));
        pos += length;
    }
    EXPECT_EQ(pos, stream.size()) << "bytes after the last whole frame";
    return frames;
}

} // namespace zentu::testing
