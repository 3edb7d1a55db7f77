/*
 * Gives each piece of work its own jthread, paired with a shared flag that the thread sets last.
 * launch() first joins the threads whose flag is set.
 */
#include "protocol/task_runner.h"

namespace zentu {

TaskRunner::~TaskRunner() {
    std::list<Task> remaining;
    {
        // The lock covers only the swap; the joins happen when remaining is destroyed, after
        // mutex_ is released.
        std::lock_guard<std::mutex> hold(mutex_);
        remaining.swap(tasks_);
    }
    // jthread joins on destruction.
}

void TaskRunner::joinFinished() {
    std::list<Task> finished;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            // Taken before the splice, which moves the node to the other list, where stepping on
            // from it would leave tasks_.
            auto next = std::next(it);
            if (it->finished->load()) {
                finished.splice(finished.end(), tasks_, it);
            }
            it = next;
        }
    }
}

void TaskRunner::launch(std::function<void()> work) {
    joinFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([finished, work = std::move(work)] {
        work();
        finished->store(true);
    });
    std::lock_guard<std::mutex> hold(mutex_);
    tasks_.push_back(Task{std::move(finished), std::move(thread)});
}

} // namespace zentu
