#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zentu {

// Lets a thread wait until a task says it has finished: the task calls notify() once as its last
// step; the waiter blocks in wait() or waitFor(). The waiter may destroy the signal as soon as a
// wait returns true, because notify() does all its work under the lock.
class CompletionSignal {
  public:
    void notify();
    void wait();
    // False when the time ran out before notify().
    bool waitFor(std::chrono::duration<double> limit);

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

} // namespace zentu
