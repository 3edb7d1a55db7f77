#pragma once

#include "capture/common/file_descriptor.h"
#include "capture/diagnostics.h"

#include <csignal>
#include <stop_token>
#include <thread>

namespace zentu {

// SIGINT and SIGTERM taken as a host's request to stop, not as the end of the process: both are
// blocked in the calling thread (and so in every thread it starts afterwards) and read from a
// signalfd by a watcher thread, which requests the stop and says so in one line. Made before any
// other thread starts, so no thread is left where the signal would still end the process. The
// signals' mask and dispositions are restored when this goes.
class StopSignals {
  public:
    explicit StopSignals(DiagnosticSink& log);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Requested once either signal arrived.
    std::stop_token token() const { return requested_.get_token(); }

  private:
    void watch(std::stop_token ended);

    DiagnosticSink& log_;
    sigset_t previousMask_{};
    FileDescriptor signals_;
    std::stop_source requested_;
    std::jthread watcher_;
};

} // namespace zentu
