#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zentu {

// Writes every byte to the descriptor, across partial writes and interrupted calls. False when
// the descriptor refuses (the reader went away, the disk is full).
bool writeAll(int fd, std::span<const std::uint8_t> bytes);
bool writeAll(int fd, std::string_view text);

} // namespace zentu
