#include "server/scroll_capture_job.h"

#include <algorithm>
#include <cstring>

namespace zentu {
namespace {

// The bottom rows of the view, copied.
ImageRef copyOfBottom(const ImageView& rows, int count) {
    std::shared_ptr<Image> copy = Image::allocate(rows.width, count);
    if (!copy) {
        return nullptr;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width) * 4;
    for (int y = 0; y < count; ++y) {
        std::memcpy(copy->mutableRow(y), rows.row(rows.height - count + y), rowBytes);
    }
    return copy;
}

} // namespace

ScrollCaptureJob::ScrollCaptureJob(Platform& platform, DiagnosticSink& log,
                                   const ScrollCaptureRequest& request)
    : thread_([this, &platform, &log, request](std::stop_token stop) {
          run(platform, log, request, std::move(stop));
      }) {}

ScrollCaptureJob::~ScrollCaptureJob() {
    thread_.request_stop();
}

void ScrollCaptureJob::run(Platform& platform, DiagnosticSink& log,
                           const ScrollCaptureRequest& request, std::stop_token stop) {
    ScrollCaptureControl control{
        std::move(stop), [this](const ScrollProgress& progress) { keepProgress(progress); }};
    Result<ScrolledPage> page = captureByScrolling(platform, log, request, {}, nullptr, control);
    const std::lock_guard lock(mutex_);
    result_.emplace(std::move(page));
    endedChanged_.notify_all();
}

void ScrollCaptureJob::keepProgress(const ScrollProgress& progress) {
    // Copied outside the lock: the rows are the capture thread's until the call returns.
    const int rows = std::min(progress.newestRows.height, previewRows);
    ImageRef preview = rows > 0 ? copyOfBottom(progress.newestRows, rows) : nullptr;
    const std::lock_guard lock(mutex_);
    progress_ = progress;
    progress_.newestRows = ImageView{};
    if (preview) {
        preview_ = std::move(preview);
    }
}

ScrollJobStatus ScrollCaptureJob::status() const {
    const std::lock_guard lock(mutex_);
    ScrollJobStatus status;
    status.progress = progress_;
    if (result_) {
        status.ended = true;
        if (result_->ok()) {
            status.stoppedBecause = result_->value().stoppedBecause;
            status.progress.rows = result_->value().rows;
            status.progress.steps = result_->value().steps;
        } else {
            status.error = result_->error().localizedDescription();
        }
    }
    return status;
}

ImageRef ScrollCaptureJob::preview() const {
    const std::lock_guard lock(mutex_);
    return preview_;
}

Result<ScrolledPage> ScrollCaptureJob::takeResult() {
    std::unique_lock lock(mutex_);
    endedChanged_.wait(lock, [this] { return result_.has_value(); });
    if (resultTaken_) {
        return Error::own("the capture's result was taken already");
    }
    resultTaken_ = true;
    return std::move(*result_);
}

} // namespace zentu
