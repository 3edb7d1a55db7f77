#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace zentu {

// Runs asynchronous work (the warm-up, captures, stream starts and stops) each on its own thread,
// never on the command loop's. Finished threads are joined as new work arrives; the destructor
// joins the rest, so no thread outlives what it uses.
class TaskRunner {
  public:
    TaskRunner() = default;
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;
    ~TaskRunner();

    void launch(std::function<void()> work);

  private:
    struct Task {
        std::shared_ptr<std::atomic<bool>> finished;
        std::jthread thread;
    };
    void joinFinished();

    std::mutex mutex_;
    std::list<Task> tasks_;
};

} // namespace zentu
