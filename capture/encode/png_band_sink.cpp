/*
 * Feeds rows to a BandEncoder made once the size is known, and keeps the latest error of begin,
 * addRows or finish so that the caller can still ask for it afterwards.
 */
#include "capture/encode/png_band_sink.h"

namespace zentu::png {

Status PngBandSink::remember(Status status) {
    if (!status) {
        failure_ = status.error();
    }
    return status;
}

Status PngBandSink::begin(int width, int height) {
    Result<std::unique_ptr<BandEncoder>> created = BandEncoder::create(width, height, settings_);
    if (!created) {
        return remember(created.error());
    }
    encoder_ = std::move(created.value());
    return Done{};
}

Status PngBandSink::addRows(const ImageView& rows) {
    if (!encoder_) {
        return remember(Error::own("rows came before the image's size"));
    }
    return remember(encoder_->addRows(rows));
}

Result<std::vector<std::uint8_t>> PngBandSink::finish() {
    // A failure kept from begin or addRows outranks the encoder's state, so the caller gets the
    // original reason.
    if (failure_) {
        return *failure_;
    }
    if (!encoder_) {
        return Error::own("no image came");
    }
    Result<std::vector<std::uint8_t>> file = encoder_->finish();
    if (!file) {
        failure_ = file.error();
    }
    return file;
}

} // namespace zentu::png
