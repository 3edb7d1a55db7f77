#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zentu::png {

// Appends the PNG signature and the IHDR chunk of an opaque 8-bit RGB image, not interlaced.
void appendSignatureAndHeader(std::vector<std::uint8_t>& out, int width, int height);

// Appends the start of a chunk of the given four-letter type (a length to be filled in, then the
// type) and returns where the chunk starts, for endChunk once its data has been appended.
std::size_t beginChunk(std::vector<std::uint8_t>& out, const char* type);

// Fills in the length of the chunk begun at chunkStart and appends its CRC; false when the data
// is longer than a PNG chunk may hold.
bool endChunk(std::vector<std::uint8_t>& out, std::size_t chunkStart);

// Appends the IEND chunk that closes the file.
void appendEnd(std::vector<std::uint8_t>& out);

} // namespace zentu::png
