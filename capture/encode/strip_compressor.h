#pragma once

#include "capture/encode/deflate_strip.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zentu::png {

// Compresses the strips of one zlib stream, on worker threads where there are cores for them or
// on the calling thread. The caller fills a buffer it takes with buffer(), hands it back with
// submit(), strip after strip in order, and collects the compressed strips, in order, from
// finish().
//
//   StripCompressor strips(level, stripBytes, stripCount);  strips.startWorkers(threads);
//   std::uint8_t* input = strips.buffer();  ... fill ...  strips.submit(input, filled);
//   std::vector<std::vector<std::uint8_t>> compressed;
//   bool ok = strips.finish(compressed);
class StripCompressor {
  public:
    // Compresses on the caller's thread until startWorkers; each strip at most `stripBytes`
    // bytes. Throws std::bad_alloc when the memory cannot be had.
    StripCompressor(int level, std::size_t stripBytes, std::size_t stripCount);
    // From now on `threads` workers compress the strips handed over (fewer, or none, when the
    // system refuses threads). Once, from the caller's thread; throws std::bad_alloc.
    void startWorkers(int threads);
    // Waits for the workers.
    ~StripCompressor();
    StripCompressor(const StripCompressor&) = delete;
    StripCompressor& operator=(const StripCompressor&) = delete;

    // A buffer of stripBytes bytes for the next strip; waits while every buffer is in use.
    std::uint8_t* buffer();
    // Hands over the next strip, `size` bytes in the buffer last taken; the last of stripCount
    // ends the stream.
    void submit(std::uint8_t* buffer, std::size_t size);
    // Waits for every strip and gives the compressed strips in order; false when a strip could not
    // be compressed or fewer or more than stripCount were submitted.
    bool finish(std::vector<std::vector<std::uint8_t>>& strips);

    // How many workers run.
    int workers() const { return static_cast<int>(workers_.size()); }

    // The compressed size of strip `index` once the strips up to it are done (0 before).
    std::size_t compressedBytes(std::size_t index);

  private:
    struct Job {
        std::size_t index;
        std::uint8_t* input;
        std::size_t size;
    };

    void work(StripDeflater& deflater);
    void compressJob(StripDeflater& deflater, const Job& job);
    void stopWorkers();

    int level_;
    std::size_t stripBytes_;
    std::size_t stripCount_;
    std::size_t submitted_ = 0;
    bool tooMany_ = false;
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
    std::vector<std::vector<std::uint8_t>> results_;
    // One flag per strip, set when its compression failed (a vector<bool> would share bytes
    // between threads).
    std::vector<std::uint8_t> failed_;
    // Deflaters of the calling thread (no workers) and of each worker.
    std::vector<std::unique_ptr<StripDeflater>> deflaters_;

    std::mutex mutex_;
    // Signalled when a job is queued or the workers are to stop.
    std::condition_variable jobQueued_;
    // Signalled when a strip is done and its buffer free.
    std::condition_variable stripDone_;
    std::vector<std::uint8_t*> freeBuffers_;
    std::deque<Job> jobs_;
    std::size_t done_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// How many threads compress an image of `stripCount` strips: up to `wanted` (0: the cores this
// process may run on, at most four), never more than the strips, none (the calling thread alone)
// where one would do.
int compressionThreads(int wanted, std::size_t stripCount);

} // namespace zentu::png
