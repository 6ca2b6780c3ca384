#include "cli/interruptible.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace luma::cli {

namespace {

// Lock-free, so the handler may touch it.
std::atomic<int> gInterrupts{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void CountInterrupt(int) { gInterrupts.fetch_add(1); }

}  // namespace

int RunInterruptible(const std::function<void(std::stop_token)>& work,
                     const std::function<void()>& finishGently) {
    gInterrupts = 0;
    struct sigaction action {};
    action.sa_handler = CountInterrupt;
    struct sigaction previous {};
    sigaction(SIGINT, &action, &previous);

    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::jthread worker([&](std::stop_token stop) {
        try {
            work(stop);
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });

    bool askedGently = false;
    while (done.wait_for(std::chrono::milliseconds(25)) != std::future_status::ready) {
        const int interrupts = gInterrupts.load();
        if (interrupts >= 1 && !askedGently) {
            askedGently = true;
            if (finishGently) finishGently();
        }
        if (interrupts >= 2) worker.request_stop();
    }
    worker.join();
    sigaction(SIGINT, &previous, nullptr);
    done.get();  // the work's own exception, if any, goes on to the caller
    return gInterrupts.load();
}

}  // namespace luma::cli
