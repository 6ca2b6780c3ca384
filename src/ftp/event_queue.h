#pragma once
// A queue of tasks run on the thread that pumps it: the FTP control's dispatcher for programs and
// tests without a window event loop.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "ftp/ftp_control.h"

namespace luma {

class TFtpEventQueue {
public:
    // The dispatcher to give the control; it may outlive nothing: keep the queue alive longer.
    TFtpDispatcher Dispatcher();

    // Runs queued tasks until done() holds after one, or until timeout passes; returns done().
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Runs every task queued so far without waiting.
    void RunPending();

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace luma
