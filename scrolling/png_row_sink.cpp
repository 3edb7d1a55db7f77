/*
 * Passes rows straight to a PNG stream that start opens; takeRows and finish return an error until
 * a start has succeeded.
 */
#include "scrolling/png_row_sink.h"

namespace zentu {

Status PngRowSink::start(int width, int maxRows) {
    png::EncodeSettings settings;
    settings.maxHeight = maxRows;
    Result<png::PngRowStream> opened = png::PngRowStream::open(width, settings);
    if (!opened) {
        return opened.error();
    }
    // Reached only after a successful open, so a failed one leaves stream_ as it was.
    stream_.emplace(std::move(opened).value());
    return Done{};
}

Status PngRowSink::takeRows(const ImageView& source, int from, int count) {
    if (!stream_) {
        return Error::own("rows before the image was started");
    }
    return stream_->appendRows(source, from, count);
}

Result<SpoolFile> PngRowSink::finish(std::string_view keyword, std::string_view record) {
    if (!stream_) {
        return Error::own("no image was started");
    }
    return stream_->finish(keyword, record);
}

} // namespace zentu
