#pragma once

// A stream output that keeps what a stream delivered, for tests to wait on and inspect.

#include "capture/platform.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zentu::x11::test {

// Bound on waiting for something that should happen soon; a guard against hangs, not a speed
// requirement.
inline constexpr std::chrono::seconds patience{15};

class FrameRecorder final : public StreamOutput {
  public:
    void didOutputFrame(ImageRef frame) override;
    void didStopWithError(const Error& error) override;

    std::int64_t frameCount();
    ImageRef latestFrame();
    std::vector<std::string> errors();
    // Waits until `ready` holds for the newest frame; false when patience ran out first.
    bool waitForFrame(const std::function<bool(const Image&)>& ready);
    // Waits until an error was reported; false when patience ran out first.
    bool waitForError();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t frameCount_ = 0;
    ImageRef latest_;
    std::vector<std::string> errors_;
};

// The colour of a BGRX pixel as 0xRRGGBB.
std::uint32_t colorAt(const Image& image, int x, int y);

} // namespace zentu::x11::test
