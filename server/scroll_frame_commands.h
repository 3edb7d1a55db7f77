#pragma once

#include "server/server_context.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zentu {

// The 8-byte record that starts a "scrollframe" reply: offset, header height, scrollbar width
// (signed 16-bit) and flags (unsigned 16-bit), each big-endian.
struct ScrollFrameRecord {
    std::int16_t offset = -1;
    std::int16_t headerHeight = 0;
    std::int16_t scrollbarWidth = 0;
    std::uint16_t flags = 0;

    static constexpr std::uint16_t offsetValid = 1;
    static constexpr std::uint16_t headerDetected = 2;
    static constexpr std::uint16_t scrollbarDetected = 4;

    std::array<std::uint8_t, 8> bytes() const;
};

// "scrollframesetprev": the stream's newest frame becomes the reference frame.
void handleScrollFrameSetPrev(ServerContext& context, const std::vector<std::string>& tokens);

// "scrollframe [jpeg]": the newest frame, encoded, with how far its content moved since the
// reference frame; it becomes the new reference.
void handleScrollFrame(ServerContext& context, const std::vector<std::string>& tokens);

} // namespace zentu
