/*
 * Frames replies and writes them to one descriptor. writeFrame() sends the total length and then
 * each piece in turn, so the pieces are never joined in memory. A failed write sets hostGone_ for
 * good; later writes are then skipped silently, and callers learn of it through hostGone().
 */
#include "protocol/reply_writer.h"

#include "capture/fd_write.h"

#include <limits>
#include <string>

namespace zentu {

// Shifting makes the byte order independent of the machine: 258 becomes 00 00 01 02.
std::array<std::uint8_t, 4> frameHeader(std::uint32_t payloadBytes) {
    return {static_cast<std::uint8_t>(payloadBytes >> 24),
            static_cast<std::uint8_t>(payloadBytes >> 16),
            static_cast<std::uint8_t>(payloadBytes >> 8), static_cast<std::uint8_t>(payloadBytes)};
}

void ReplyWriter::writeAll(std::span<const std::uint8_t> bytes) {
    if (!hostGone_ && !zentu::writeAll(fd_, bytes)) {
        hostGone_ = true;
    }
}

void ReplyWriter::writeFrame(std::initializer_list<std::span<const std::uint8_t>> pieces) {
    std::uint64_t total = 0;
    for (const auto& piece : pieces) {
        total += piece.size();
    }
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        // A length that does not fit the 32-bit field would desynchronise the host's reader.
        writeError("reply of " + std::to_string(total) + " bytes exceeds the 4 GiB frame limit");
        return;
    }
    writeAll(frameHeader(static_cast<std::uint32_t>(total)));
    for (const auto& piece : pieces) {
        writeAll(piece);
    }
}

void ReplyWriter::writeError(std::string_view message) {
    log_.line(message);
    // A length of zero marks an error, and writeFrame() with an empty payload sends the same four
    // bytes.
    static constexpr std::uint8_t errorReply[] = {0, 0, 0, 0};
    writeAll(errorReply);
}

void ReplyWriter::writeOk() {
    static constexpr std::uint8_t okReply[] = {0, 0, 0, 1, 1};
    writeAll(okReply);
}

} // namespace zentu
