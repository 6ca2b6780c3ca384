/*
 * Runs posted tasks on the thread that pumps the queue. The dispatcher appends a task under the
 * mutex and wakes one waiter, and both runners pop one task at a time.
 */
#include "ftp/event_queue.h"

#include <utility>

namespace luma {

TFtpDispatcher TFtpEventQueue::Dispatcher() {
    return [this](std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ready_.notify_one();
    };
}

bool TFtpEventQueue::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            // If the deadline passes with the queue still empty, the result is done() checked once
            // more.
            if (!ready_.wait_until(lock, deadline, [&] { return !tasks_.empty(); })) return done();
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // The lock is released first, so a task can post further tasks without deadlocking.
        task();
    }
    return true;
}

void TFtpEventQueue::RunPending() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

}  // namespace luma
