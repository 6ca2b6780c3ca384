#include "cli/interruptible.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace luma::cli {
namespace {

// Waits (without a time limit: the watcher always answers) until `done` holds.
template <typename Done>
void WaitFor(Done done) {
    while (!done()) std::this_thread::yield();
}

TEST(Interruptible, FirstInterruptFinishesGentlyTheSecondStopsTheWork) {
    std::atomic<bool> gentle{false};
    bool stopSeen = false;
    const int interrupts = RunInterruptible(
        [&](std::stop_token stop) {
            std::raise(SIGINT);
            WaitFor([&] { return gentle.load(); });
            EXPECT_FALSE(stop.stop_requested()) << "one interrupt only asks to finish the file";
            std::raise(SIGINT);
            WaitFor([&] { return stop.stop_requested(); });
            stopSeen = true;
        },
        [&] { gentle = true; });
    EXPECT_EQ(interrupts, 2);
    EXPECT_TRUE(stopSeen);

    // Without interrupts the work runs undisturbed and the default action is back afterwards.
    bool ran = false;
    EXPECT_EQ(RunInterruptible([&](std::stop_token stop) { ran = !stop.stop_requested(); }, {}), 0);
    EXPECT_TRUE(ran);
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

}  // namespace
}  // namespace luma::cli
