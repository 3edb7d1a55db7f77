#pragma once

// A KWin screen cast of one output through zkde_screencast_unstable_v1: KWin makes a PipeWire
// node on the user's PipeWire daemon and names it; the cast lasts until this object goes.

#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <chrono>
#include <cstdint>
#include <memory>

struct wl_output;
struct zkde_screencast_unstable_v1;
struct zkde_screencast_stream_unstable_v1;

namespace zentu::kwin {

class OutputCast {
  public:
    // Asks KWin to cast `output` without the pointer and waits at most `timeout` for its node.
    static Result<std::unique_ptr<OutputCast>> start(const wayland::Connection& connection,
                                                     wl_output* output,
                                                     std::chrono::milliseconds timeout);
    ~OutputCast();
    OutputCast(const OutputCast&) = delete;
    OutputCast& operator=(const OutputCast&) = delete;

    // The PipeWire node the frames come from.
    std::uint32_t node() const { return node_; }

  private:
    OutputCast() = default;

    zkde_screencast_unstable_v1* manager_ = nullptr;
    zkde_screencast_stream_unstable_v1* stream_ = nullptr;
    std::uint32_t node_ = 0;
    bool created_ = false;
    bool closed_ = false;
    std::string failure_;
};

} // namespace zentu::kwin
