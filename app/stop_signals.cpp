#include "app/stop_signals.h"

#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zentu {
namespace {

// How often the watcher looks whether it should end; a signal itself wakes it at once.
constexpr int watchPollMilliseconds = 100;

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

StopSignals::StopSignals(DiagnosticSink& log) : log_(log) {
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    signals_.reset(::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals_.valid()) {
        // Without the descriptor the signals keep their usual effect.
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        log_.line("cannot watch for SIGINT and SIGTERM; they end the capture without a PNG");
        return;
    }
    watcher_ = std::jthread([this](std::stop_token ended) { watch(std::move(ended)); });
}

StopSignals::~StopSignals() {
    if (watcher_.joinable()) {
        watcher_.request_stop();
        watcher_.join();
        // A second signal after the first is still pending: unblocked, it would end the process
        // with the signal's status instead of the capture's. Read, it is gone.
        signalfd_siginfo info{};
        while (::read(signals_.get(), &info, sizeof info) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
}

void StopSignals::watch(std::stop_token ended) {
    while (!ended.stop_requested()) {
        pollfd ready{signals_.get(), POLLIN, 0};
        if (::poll(&ready, 1, watchPollMilliseconds) <= 0) {
            continue;
        }
        signalfd_siginfo info{};
        if (::read(signals_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) {
            continue;
        }
        if (!requested_.stop_requested()) {
            log_.line(std::string("stopping on ") +
                      (info.ssi_signo == SIGINT ? "SIGINT" : "SIGTERM") +
                      "; writing what was captured");
        }
        requested_.request_stop();
    }
}

} // namespace zentu
