/*
 * Turns rows into a PNG file on a spool while the height is unknown. Rows are filtered into a
 * band, a full band is deflated into the open IDAT chunk, and a chunk that has grown large enough
 * is appended to the spool. Opening writes a header with height 0, which finishing replaces once
 * the rows are counted. The filters need the row above across calls, so the last source row is
 * copied after each append.
 */
#include "capture/encode/png_row_stream.h"

#include "capture/encode/png_chunks.h"
#include "capture/encode/png_rows.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentu::png {
namespace {

constexpr std::size_t rgbBytesPerPixel = 3;
// Filtered rows go to the compressor in bands of about this size, as in encodeWith.
constexpr std::size_t bandBytes = std::size_t{256} * 1024;
// An IDAT chunk is closed once it holds this much compressed data.
constexpr std::size_t chunkDataBytes = std::size_t{256} * 1024;
// The signature (8 bytes), then IHDR: length 4, type 4, width 4, height 4, five one-byte fields,
// CRC 4. The height is its bytes 16 to 19; the whole header is rewritten at the end.
constexpr std::size_t headerBytes = 33;

// One filter type byte, then three bytes a pixel: 1920 pixels take 5761 bytes.
std::size_t filteredRowBytes(int width) {
    return 1 + static_cast<std::size_t>(width) * rgbBytesPerPixel;
}

} // namespace

Result<PngRowStream> PngRowStream::open(int width, const EncodeSettings& settings) {
    if (width <= 0 || width > maxImageSide) {
        return Error::own("cannot encode an image " + std::to_string(width) + " pixels wide");
    }
    Result<SpoolFile> spool = SpoolFile::create();
    if (!spool) {
        return spool.error();
    }
    try {
        PngRowStream stream(std::move(spool).value(), width, settings);
        std::vector<std::uint8_t> header;
        // Height 0 holds the place: finish overwrites these bytes with a header of the same
        // length.
        appendSignatureAndHeader(header, width, 0);
        if (Status written = stream.spool_.append(header.data(), header.size()); !written) {
            return written.error();
        }
        return stream;
    } catch (const std::bad_alloc&) {
        return Error::own("out of memory");
    }
}

// At 1920 pixels a band is 262144 / 5761 = 45 rows; a row larger than the band size still gets a
// band of one. The first IDAT chunk is opened here because deflateBand appends to chunk_ without
// beginning one.
PngRowStream::PngRowStream(SpoolFile spool, int width, const EncodeSettings& settings)
    : spool_(std::move(spool)), width_(width), settings_(settings),
      deflater_(std::make_unique<ZlibDeflater>(settings.deflateLevel)),
      rowsPerBand_(std::max<std::size_t>(bandBytes / filteredRowBytes(width), 1)),
      previousRow_(static_cast<std::size_t>(width) * 4), scratch_(filterScratchBytes(width)) {
    band_.resize(rowsPerBand_ * filteredRowBytes(width));
    beginChunk(chunk_, "IDAT");
}

PngRowStream::PngRowStream(PngRowStream&&) noexcept = default;
PngRowStream& PngRowStream::operator=(PngRowStream&&) noexcept = default;
PngRowStream::~PngRowStream() = default;

Status PngRowStream::appendRows(const ImageView& source, int from, int count) {
    // Checked before any row is filtered, so a refused call leaves the stream as it was.
    if (source.width < width_ || from < 0 || count < 0 || from + count > source.height ||
        rows_ + static_cast<std::int64_t>(count) > settings_.maxHeight) {
        return Error::own("rows outside the image being encoded");
    }
    const std::size_t rowBytes = filteredRowBytes(width_);
    for (int y = from; y < from + count; ++y) {
        // The test is against from, not 0: the view's row from - 1 need not be the row handed over
        // last, which may have come from another view.
        const std::uint8_t* above = rows_ == 0 ? nullptr
                                    : y > from ? source.row(y - 1)
                                               : previousRow_.data();
        filterRow(settings_.filterChoice, source.row(y), above, width_,
                  band_.data() + bandRows_ * rowBytes, scratch_.data());
        ++rows_;
        if (++bandRows_ == rowsPerBand_) {
            if (Status deflated = deflateBand(false); !deflated) {
                return deflated;
            }
        }
    }
    if (count > 0) {
        // Copies width_ pixels only, as the view may be wider.
        std::memcpy(previousRow_.data(), source.row(from + count - 1), previousRow_.size());
    }
    return Done{};
}

Status PngRowStream::deflateBand(bool last) {
    if (!deflater_->write(band_.data(), bandRows_ * filteredRowBytes(width_), last, chunk_)) {
        return Error::own("the deflate compressor failed");
    }
    bandRows_ = 0;
    // The last band is flushed however small the chunk is, since nothing flushes it later.
    return chunk_.size() >= chunkDataBytes || last ? flushChunk() : Status(Done{});
}

// Closes the IDAT chunk being filled, hands it to the spool and begins the next.
Status PngRowStream::flushChunk() {
    // chunk_ holds a single chunk, so it starts at offset 0.
    endChunk(chunk_, 0);
    if (Status written = spool_.append(chunk_.data(), chunk_.size()); !written) {
        return written;
    }
    chunk_.clear();
    beginChunk(chunk_, "IDAT");
    return Done{};
}

Result<SpoolFile> PngRowStream::finish(std::string_view keyword, std::string_view text) {
    if (rows_ == 0) {
        return Error::own("an image needs at least one row");
    }
    // The band may be empty here, when the rows filled the previous one exactly; the call is still
    // needed to end the zlib stream and spool the open chunk.
    if (Status deflated = deflateBand(true); !deflated) {
        return deflated.error();
    }
    std::vector<std::uint8_t> tail;
    appendEnd(tail);
    // The tail holds just IEND, so the text lands between the last IDAT chunk and the end.
    if (!keyword.empty() && !insertTextBeforeEnd(tail, keyword, text)) {
        return Error::own("the text does not fit a PNG text chunk");
    }
    std::vector<std::uint8_t> header;
    appendSignatureAndHeader(header, width_, rows_);
    // A header of another length would not cover the placeholder exactly and would damage the
    // chunk after it.
    if (header.size() != headerBytes) {
        return Error::own("unexpected PNG header size");
    }
    if (Status written = spool_.append(tail.data(), tail.size()); !written) {
        return written.error();
    }
    if (Status written = spool_.overwrite(0, header.data(), header.size()); !written) {
        return written.error();
    }
    return std::move(spool_);
}

} // namespace zentu::png
