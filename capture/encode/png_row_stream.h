#pragma once

#include "capture/encode/png_encoder.h"
#include "capture/encode/spool_file.h"
#include "capture/encode/zlib_deflater.h"
#include "capture/image.h"
#include "capture/result.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zentu::png {

// A PNG written row by row while its height is still unknown: each row handed over is filtered
// and compressed at once into a spool file, so the process holds a few rows and the compressor's
// window, never the image. The header's height is filled in when the image ends; the image data
// goes out in IDAT chunks of a bounded size as it is compressed, so no chunk length waits either.
class PngRowStream {
  public:
    // A stream of rows `width` pixels wide, or why there is none (no spool file, no memory).
    static Result<PngRowStream> open(int width, const EncodeSettings& settings = {});

    PngRowStream(PngRowStream&&) noexcept;
    PngRowStream& operator=(PngRowStream&&) noexcept;
    ~PngRowStream();

    int width() const { return width_; }
    // Rows handed over so far.
    int rows() const { return rows_; }
    // Bytes of the file written so far (header and compressed data).
    std::uint64_t spooledBytes() const { return spool_.size() + chunk_.size(); }

    // Filters and compresses `count` rows of the view from row `from` on, its columns
    // [0, width()) (the view is at least that wide). Fails when the compressor or the spool does,
    // or beyond the settings' height.
    Status appendRows(const ImageView& source, int from, int count);

    // Ends the image (at least one row), adds a tEXt chunk of the keyword and text when the
    // keyword is not empty, and gives the whole PNG file. The stream is spent afterwards.
    Result<SpoolFile> finish(std::string_view keyword, std::string_view text);

  private:
    PngRowStream(SpoolFile spool, int width, const EncodeSettings& settings);
    Status deflateBand(bool last);
    Status flushChunk();

    SpoolFile spool_;
    int width_ = 0;
    int rows_ = 0;
    EncodeSettings settings_;
    std::unique_ptr<ZlibDeflater> deflater_;
    // Filtered rows waiting for the compressor, and the last row handed over (the row above the
    // next one, for the filters that look up).
    std::vector<std::uint8_t> band_;
    std::size_t bandRows_ = 0;
    std::size_t rowsPerBand_ = 1;
    std::vector<std::uint8_t> previousRow_;
    std::vector<std::uint8_t> scratch_;
    // The IDAT chunk being filled: its length and type, then compressed bytes.
    std::vector<std::uint8_t> chunk_;
};

} // namespace zentu::png
