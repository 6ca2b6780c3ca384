#include "cli/interruptible.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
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

    std::stop_source stopWork;
    {
        std::jthread watcher([&](std::stop_token watching) {
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            bool askedGently = false;
            // Wakes every 25 ms, and at once when the work has ended (the jthread's stop).
            while (!wake.wait_for(lock, watching, std::chrono::milliseconds(25), [] { return false; })) {
                if (watching.stop_requested()) break;
                const int interrupts = gInterrupts.load();
                if (interrupts >= 1 && !askedGently) {
                    askedGently = true;
                    if (finishGently) finishGently();
                }
                if (interrupts >= 2) stopWork.request_stop();
            }
        });
        work(stopWork.get_token());
    }  // the watcher is asked to stop and joined here, also when the work throws
    sigaction(SIGINT, &previous, nullptr);
    return gInterrupts.load();
}

}  // namespace luma::cli
