/*
 * Builds the chunk structure of a PNG file at the end of a growing byte vector. beginChunk leaves
 * a blank length, the caller appends the data, and endChunk measures what was added, fills in the
 * length and appends the CRC. Chunks are therefore written one at a time, with nothing else
 * appended between the two calls. insertTextBeforeEnd reopens a finished file by cutting off its
 * closing chunk and writing it again after the text.
 */
#include "capture/encode/png_chunks.h"

#include <algorithm>
#include <isa-l/crc.h>

namespace zentu::png {

namespace {

// A chunk's length is a 31-bit number.
constexpr std::size_t maxChunkDataBytes = 0x7FFFFFFF;
constexpr std::size_t chunkLengthBytes = 4;
constexpr std::size_t chunkTypeBytes = 4;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void storeBigEndian(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

} // namespace

void appendSignatureAndHeader(std::vector<std::uint8_t>& out, int width, int height) {
    constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), std::begin(signature), std::end(signature));
    const std::size_t header = beginChunk(out, "IHDR");
    appendBigEndian(out, static_cast<std::uint32_t>(width));
    appendBigEndian(out, static_cast<std::uint32_t>(height));
    constexpr std::uint8_t bitDepth = 8;
    constexpr std::uint8_t colourTypeRgb = 2;
    constexpr std::uint8_t deflateMethod = 0;
    constexpr std::uint8_t adaptiveFiltering = 0;
    constexpr std::uint8_t notInterlaced = 0;
    out.insert(out.end(),
               {bitDepth, colourTypeRgb, deflateMethod, adaptiveFiltering, notInterlaced});
    endChunk(out, header);
}

std::size_t beginChunk(std::vector<std::uint8_t>& out, const char* type) {
    const std::size_t start = out.size();
    // Holds the place of the length, which is unknown until the data has been appended.
    appendBigEndian(out, 0);
    out.insert(out.end(), type, type + chunkTypeBytes);
    // An offset rather than a pointer, since appending data may reallocate the vector.
    return start;
}

bool endChunk(std::vector<std::uint8_t>& out, std::size_t chunkStart) {
    // For the header chunk, which starts at offset 8 after the signature, the size is 29 here: 29
    // - 8 - 4 - 4 = 13 data bytes.
    const std::size_t dataBytes = out.size() - chunkStart - chunkLengthBytes - chunkTypeBytes;
    if (dataBytes > maxChunkDataBytes) {
        // The chunk stays in the vector with its length still 0 and no CRC, so the caller has to
        // discard it or give up the file.
        return false;
    }
    storeBigEndian(out.data() + chunkStart, static_cast<std::uint32_t>(dataBytes));
    // The CRC covers the type and the data, not the length. ISA-L's "gzip_refl" variant is the
    // reflected CRC-32 that PNG and zlib use.
    const std::uint32_t crc =
        crc32_gzip_refl(0, out.data() + chunkStart + chunkLengthBytes, chunkTypeBytes + dataBytes);
    appendBigEndian(out, crc);
    return true;
}

void appendEnd(std::vector<std::uint8_t>& out) {
    endChunk(out, beginChunk(out, "IEND"));
}

namespace {

bool validKeyword(std::string_view keyword) {
    if (keyword.empty() || keyword.size() > 79 || keyword.front() == ' ' || keyword.back() == ' ' ||
        keyword.find("  ") != std::string_view::npos) {
        return false;
    }
    for (const char c : keyword) {
        const auto byte = static_cast<unsigned char>(c);
        // Lets through 32 to 126 and 161 to 255, the printable characters of Latin-1; the no-break
        // space, 160, is refused.
        if (byte < 32 || (byte > 126 && byte < 161)) {
            return false;
        }
    }
    return true;
}

constexpr std::size_t endChunkBytes = 12;

} // namespace

bool insertTextBeforeEnd(std::vector<std::uint8_t>& file, std::string_view keyword,
                         std::string_view text) {
    // IEND: no data, and therefore always the same CRC.
    constexpr std::uint8_t iend[endChunkBytes] = {0,   0,   0,    0,    'I',  'E',
                                                  'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // Everything that can be refused up front is checked before the file is touched; the size test
    // also keeps the iterator below from pointing before the beginning.
    if (!validKeyword(keyword) || text.find('\0') != std::string_view::npos ||
        file.size() < endChunkBytes ||
        !std::equal(std::begin(iend), std::end(iend), file.end() - endChunkBytes)) {
        return false;
    }
    file.resize(file.size() - endChunkBytes);
    const std::size_t chunk = beginChunk(file, "tEXt");
    file.insert(file.end(), keyword.begin(), keyword.end());
    // The zero byte marks where the keyword ends, which is why the text may not contain one.
    file.push_back(0);
    file.insert(file.end(), text.begin(), text.end());
    if (!endChunk(file, chunk)) {
        // Undoes the insertion: cutting back to the chunk's start drops the text, and the new IEND
        // is the same twelve bytes that were removed.
        file.resize(chunk);
        appendEnd(file);
        return false;
    }
    appendEnd(file);
    return true;
}

} // namespace zentu::png
