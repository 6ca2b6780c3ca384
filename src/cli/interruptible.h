#pragma once
// Long work from a terminal, with interrupts (Ctrl-C) watched beside it: the first interrupt asks
// the work to end gently (finish the file or cell in progress); a second one triggers the work's
// stop token, which ends it within a few rows. The work runs on the calling thread; a watcher
// thread turns the interrupts counted by the signal handler into those two requests.

#include <functional>
#include <stop_token>

namespace luma::cli {

// Runs `work` to its end and returns how many interrupts arrived meanwhile (0, 1, 2 or more).
// `finishGently` is called (on the watcher thread) at the first interrupt; it must only set flags.
int RunInterruptible(const std::function<void(std::stop_token)>& work,
                     const std::function<void()>& finishGently);

}  // namespace luma::cli
