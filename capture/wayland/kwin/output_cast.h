#pragma once

// A KWin screen cast of one output through zkde_screencast_unstable_v1: KWin makes a PipeWire
// node on the user's PipeWire daemon and names it; the cast lasts until this object goes.

#include "capture/result.h"
#include "capture/wayland/connection.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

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
    OutputCast(const OutputCast&) = delete;
    OutputCast& operator=(const OutputCast&) = delete;

    // The PipeWire node the frames come from.
    std::uint32_t node() const { return node_; }

  private:
    OutputCast() = default;

    // Destroy the manager; close the stream (which ends the cast).
    struct ManagerRelease {
        void operator()(zkde_screencast_unstable_v1* manager) const;
    };
    struct StreamClose {
        void operator()(zkde_screencast_stream_unstable_v1* stream) const;
    };

    std::unique_ptr<zkde_screencast_unstable_v1, ManagerRelease> manager_;
    // Declared after the manager, so it is closed first.
    std::unique_ptr<zkde_screencast_stream_unstable_v1, StreamClose> stream_;
    std::uint32_t node_ = 0;
    bool created_ = false;
    bool closed_ = false;
    std::string failure_;
};

} // namespace zentu::kwin
