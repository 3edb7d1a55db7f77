#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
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

// Puts a tEXt chunk (a keyword and a text that decoders keep but need not understand) just before
// the IEND chunk of a whole PNG file, so the pixels come first and the file stays a valid PNG.
// False, leaving the file as it was, when it does not end in IEND or the keyword (1 to 79
// printable characters, no leading, trailing or double space) or the text (no NUL) may not go
// into a tEXt chunk.
bool insertTextBeforeEnd(std::vector<std::uint8_t>& file, std::string_view keyword,
                         std::string_view text);

} // namespace zentu::png
