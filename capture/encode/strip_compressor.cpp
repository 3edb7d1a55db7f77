#include "capture/encode/strip_compressor.h"

#include "capture/encode/uninitialized_bytes.h"

#include <algorithm>
#include <sched.h>
#include <system_error>

namespace zentu::png {

namespace {

// More threads than this gained nothing on a 1080p or 4K frame (bench/encode): the strips then
// wait for the caller that fills them.
constexpr int mostAutomaticThreads = 4;

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The cores this process may run on (taskset, a container's limit), not all the machine's.
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return std::max(1, CPU_COUNT(&set));
}

} // namespace

int compressionThreads(int wanted, std::size_t stripCount) {
    const int threads = wanted > 0 ? wanted : std::min(usableCores(), mostAutomaticThreads);
    const int useful =
        static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), stripCount));
    return useful > 1 ? useful : 0;
}

StripCompressor::StripCompressor(int level, std::size_t stripBytes, std::size_t stripCount)
    : level_(level), stripBytes_(stripBytes), stripCount_(stripCount), results_(stripCount),
      failed_(stripCount, 0) {
    buffers_.push_back(uninitializedBytes(stripBytes_));
    freeBuffers_.push_back(buffers_.back().get());
    deflaters_.push_back(std::make_unique<StripDeflater>(level_));
}

void StripCompressor::startWorkers(int threads) {
    if (!workers_.empty() || threads <= 0) {
        return;
    }
    // One buffer more than workers, so the caller fills the next strip while each worker
    // compresses one; each worker has a deflater of its own, after the caller's.
    const auto count = static_cast<std::size_t>(threads);
    deflaters_.reserve(count + 1);
    workers_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        deflaters_.push_back(std::make_unique<StripDeflater>(level_));
        buffers_.push_back(uninitializedBytes(stripBytes_));
        const std::lock_guard lock(mutex_);
        freeBuffers_.push_back(buffers_.back().get());
    }
    for (std::size_t i = 0; i < count; ++i) {
        try {
            workers_.emplace_back([this, i] { work(*deflaters_[i + 1]); });
        } catch (const std::system_error&) {
            // Fewer workers do the same job; with none the caller compresses.
            break;
        }
    }
}

std::size_t StripCompressor::compressedBytes(std::size_t index) {
    const std::lock_guard lock(mutex_);
    return index < done_ && index < results_.size() ? results_[index].size() : 0;
}

StripCompressor::~StripCompressor() {
    stopWorkers();
}

void StripCompressor::stopWorkers() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobQueued_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

std::uint8_t* StripCompressor::buffer() {
    std::unique_lock lock(mutex_);
    stripDone_.wait(lock, [this] { return !freeBuffers_.empty(); });
    std::uint8_t* taken = freeBuffers_.back();
    freeBuffers_.pop_back();
    return taken;
}

void StripCompressor::submit(std::uint8_t* buffer, std::size_t size) {
    if (submitted_ == stripCount_) {
        // One strip too many: finish() reports the stream as broken.
        const std::lock_guard lock(mutex_);
        freeBuffers_.push_back(buffer);
        tooMany_ = true;
        return;
    }
    const Job job{submitted_++, buffer, std::min(size, stripBytes_)};
    if (workers_.empty()) {
        compressJob(*deflaters_.front(), job);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }
    jobQueued_.notify_one();
}

void StripCompressor::work(StripDeflater& deflater) {
    for (;;) {
        Job job{};
        {
            std::unique_lock lock(mutex_);
            jobQueued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = jobs_.front();
            jobs_.pop_front();
        }
        compressJob(deflater, job);
    }
}

void StripCompressor::compressJob(StripDeflater& deflater, const Job& job) {
    const bool last = job.index + 1 == stripCount_;
    bool compressed = false;
    try {
        compressed = deflater.compress(job.input, job.size, last, results_[job.index]);
    } catch (const std::bad_alloc&) {
    }
    {
        const std::lock_guard lock(mutex_);
        failed_[job.index] = compressed ? 0 : 1;
        freeBuffers_.push_back(job.input);
        ++done_;
    }
    // Only the caller waits for this.
    stripDone_.notify_one();
}

bool StripCompressor::finish(std::vector<std::vector<std::uint8_t>>& strips) {
    {
        std::unique_lock lock(mutex_);
        stripDone_.wait(lock, [this] { return done_ == submitted_; });
    }
    stopWorkers();
    if (submitted_ != stripCount_ || tooMany_ ||
        std::any_of(failed_.begin(), failed_.end(), [](std::uint8_t f) { return f != 0; })) {
        return false;
    }
    strips = std::move(results_);
    return true;
}

} // namespace zentu::png
